#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;
class QToolButton;

namespace halvio {

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The video of a story: plays at once with sound, tells its length (at most `maxDuration`
// seconds; 0 or unknown counts as the longest) once loaded, and lays mute, seek and play
// controls over itself; its host's tap shows or hides them (toggleControls).
class StoryVideoPlayer : public QWidget {
    Q_OBJECT
public:
    StoryVideoPlayer(const QString& videoUrl, int maxDuration,
                     std::function<void(int seconds)> onDurationLoaded, QWidget* parent = nullptr);
    ~StoryVideoPlayer() override;

    static QString _formatTime(qint64 ms);

    bool isInitialized() const { return m_isInitialized; }
    bool controlsShown() const { return m_showControls; }
    bool isMuted() const { return m_isMuted; }
    media::VideoPlayer* controller() const { return m_controller; }
    void toggleMute();
    void toggleControls();
    void pause();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _initializeVideo();
    void onLoaded();
    void refresh();
    void place();

    QString m_videoUrl;
    int m_maxDuration;
    std::function<void(int)> m_onDurationLoaded;
    media::VideoPlayer* m_controller = nullptr;
    media::VideoView* m_view = nullptr;
    QLabel* m_loading;
    QLabel* m_error;
    QWidget* m_controls;
    QToolButton* m_centrePlay;
    QToolButton* m_hide;
    QToolButton* m_mute;
    QToolButton* m_play;
    QSlider* m_slider;
    QLabel* m_position;
    QLabel* m_length;
    bool m_isInitialized = false;
    bool m_showControls = true;
    bool m_isMuted = false;
    bool m_reported = false;
};

} // namespace halvio
