#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace halvio {

// A tappable row of the post sheets: an icon, a title over a subtitle and a forward arrow, in a
// thin rounded border. The icon is the SVG at `assetPath` when that resource exists, else the
// icon-font `glyph`.
class ActionSheetRow : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QString glyph;
        QString assetPath;
        QString title;
        QString subtitle;
        bool destructive = false;
        // Invalid: red for destructive rows, else the theme's icon colour.
        QColor glyphColor = {};
        bool showArrow = true;
    };

    explicit ActionSheetRow(const Look& look, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // Whether the SVG asset (rather than the glyph) is drawn.
    bool drawsAsset() const { return m_drawsAsset; }
    QColor glyphColor() const { return m_glyphColor; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    bool m_drawsAsset = false;
    QColor m_glyphColor;
};

} // namespace halvio
