#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace halvio {

namespace media {
class VideoPlayer;
}

// The compact control bar over a feed video: play and pause, the progress with the times, and
// a full-screen button. It hides 4 s after the last interaction while the video plays, and
// never owns the player.
class SmallVideoControls : public QWidget {
    Q_OBJECT
public:
    SmallVideoControls(media::VideoPlayer* controller, std::function<void()> onFullScreen,
                       QWidget* parent = nullptr);

    void setController(media::VideoPlayer* controller);
    // Shows the bar and restarts its hide timer.
    void poke();
    QString timeText() const;

    static QString formatTime(qint64 ms);

Q_SIGNALS:
    // The user pressed play (the owner claims the active slot before playing).
    void playRequested();

private:
    void refresh();

    QPointer<media::VideoPlayer> m_controller;
    QList<QMetaObject::Connection> m_connections;
    std::function<void()> m_onFullScreen;
    QToolButton* m_playPause;
    QSlider* m_seek;
    QLabel* m_time;
    QToolButton* m_fullScreen;
    QTimer* m_hide;
    bool m_dragging = false;
};

} // namespace halvio
