#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>

namespace halvio::media {

class MediaPlayback;

// The video facility's options: "سرعة التشغيل", which lists the speeds with the current one
// marked and sets the one chosen, and "إلغاء", which closes the menu. It never owns the player.
class PlaybackOptionsMenu : public QMenu {
    Q_OBJECT
public:
    struct Options {
        QList<qreal> speeds{0.5, 1.0, 1.5, 2.0};
        QString speedText = QStringLiteral("سرعة التشغيل");
        QString cancelText = QStringLiteral("إلغاء");
    };

    PlaybackOptionsMenu(MediaPlayback* playback, Options options, QWidget* parent = nullptr);

    QMenu* speedMenu() const { return m_speeds; }
    // "0.5x", "1x", "1.5x", "2x".
    static QString speedLabel(qreal speed);

private:
    void markCurrent();

    QPointer<MediaPlayback> m_playback;
    QMenu* m_speeds;
};

} // namespace halvio::media
