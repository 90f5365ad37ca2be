#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace halvio {

// One row of the share pickers: a round avatar (the picture at `imageUrl`, else the icon
// `glyph`, else the letter `letter`), a title and an optional subtitle. The whole row is the
// tap target.
class ShareTargetTile : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QString imageUrl;
        QString glyph;
        QString letter;
        QString title;
        QString subtitle; // empty: none
    };

    explicit ShareTargetTile(const Look& look, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const; // empty when none is shown
    // What the avatar shows: "image", "glyph" or "letter:<the letter>".
    QString avatarKind() const { return m_avatarKind; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QString m_avatarKind;
};

} // namespace halvio
