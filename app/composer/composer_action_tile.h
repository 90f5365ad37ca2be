#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>

class QBoxLayout;
class QLabel;

namespace halvio {

// One tool of the composer's grid: the tool's coloured circle with its label beside it, or,
// in a tile too narrow for both on one line (six tools share a row), the label under the
// circle, wrapped at its spaces, so that neither is cut or drawn over the other.
class ComposerActionTile : public QPushButton {
    Q_OBJECT
public:
    ComposerActionTile(const QPixmap& circle, const QString& label, QWidget* parent = nullptr);

    QString label() const;
    // The tiles of one grid row: they stack together, when the widest label among them no
    // longer fits beside its circle, so the row keeps one look.
    static void shareRow(const QList<ComposerActionTile*>& row);
    // Whether the label stands under the circle at the tile's width now.
    bool stacked() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width the circle and the label need side by side, for this tile and the tiles of
    // its row.
    int ownBesideWidth() const;
    int besideWidth() const;

    QBoxLayout* m_layout;
    QLabel* m_circle;
    QLabel* m_label;
    QList<QPointer<ComposerActionTile>> m_row;
};

} // namespace halvio
