#pragma once

#include <QFrame>

class QToolButton;

namespace halvio {

class LoadingSpinner;
class Post;
namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The body of a recorded live broadcast: its title and description, the recording in a black
// frame with a play / pause button over a dark gradient, and its viewers and duration. The
// player is made when the body is first shown; it never plays by itself.
class LiveRecordedVideoWidget : public QFrame {
    Q_OBJECT
public:
    explicit LiveRecordedVideoWidget(const Post& post, QWidget* parent = nullptr);
    ~LiveRecordedVideoWidget() override;

    bool isInitialized() const { return m_initialized; }
    bool isPlaying() const { return m_playing; }
    bool overlayShown() const { return m_overlay; }
    media::VideoPlayer* controller() const { return m_player; }

    void _togglePlayPause();
    void _toggleControls();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _initializeVideo();
    void refreshFrame();

    QString m_mediaUrl;
    QWidget* m_frame = nullptr;
    LoadingSpinner* m_spinner = nullptr;
    media::VideoView* m_view = nullptr;
    QWidget* m_shade = nullptr;
    QToolButton* m_button = nullptr;
    media::VideoPlayer* m_player = nullptr; // a child of the body
    bool m_started = false;
    bool m_initialized = false;
    bool m_playing = false;
    bool m_overlay = true;
};

} // namespace halvio
