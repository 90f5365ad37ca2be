#pragma once

#include "app/posts/post.h"
#include "platform/ui/notifier.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QToolButton;

namespace halvio {

class PreferenceStore;
class VideoPlayCoordinator;

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// One short video of the reels card: it plays in place (one reel at a time, through the feed's
// coordinator), with a close button, a sound button, the author and the text; a tap opens the
// videos tab at this post.
class ReelCard : public QFrame {
    Q_OBJECT
public:
    struct Options {
        Notifier<bool>* autoPlay = nullptr;          // null: the process's switch
        PreferenceStore* preferences = nullptr;      // null: the process's store
        VideoPlayCoordinator* coordinator = nullptr; // null: the feed's
        // The tap: the post's id and whether it should start with sound.
        std::function<void(QWidget* from, QString postId, bool unmuted)> open;
    };

    ReelCard(Post post, int width, int height, std::function<void()> onRemove, Options options,
             QWidget* parent = nullptr);
    ~ReelCard() override;

    const Post& post() const { return m_post; }
    bool isMuted() const { return m_muted; }
    bool autoPlay() const { return m_autoPlay; }
    bool isReady() const { return m_ready; }
    media::VideoPlayer* controller() const;

    QCoro::Task<> _loadAutoPlaySetting();
    void _onGlobalAutoPlayChanged();
    void _openVideos();
    void toggleSound();
    void close();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    Post m_post;
    std::function<void()> m_onRemove;
    Options m_options;
    PreferenceStore& m_preferences;
    VideoPlayCoordinator& m_coordinator;
    Notifier<bool>& m_autoPlaySwitch;
    QString m_key;
    QPointer<media::VideoPlayer> m_controller;
    media::VideoView* m_view;
    QToolButton* m_close;
    QToolButton* m_sound;
    QWidget* m_author;
    QLabel* m_text;
    bool m_muted = false;
    bool m_autoPlay = true;
    bool m_ready = false;
};

} // namespace halvio
