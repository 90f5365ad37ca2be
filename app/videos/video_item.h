#pragma once

#include "app/posts/post.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class QTimer;
class QToolButton;
class QHBoxLayout;

namespace halvio {

class HiddenPostCard;
class LoadingSpinner;
class PreferenceStore;
class SmallVideoControls;
class VideosService;

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// One page of the videos tab: it owns the player of one video post, plays it while its page is
// the current one and pauses it otherwise, counts the reader's view once, loads the author's
// follow state, the saved count and the recommendations after the video, shows the hidden-post
// card with its undo, and hands its player to the mini player. Only http(s) addresses play; a
// video that cannot play shows its failure and frees its decoder.
class VideoItem : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        VideosService* videos = nullptr; // required: recommendations and the saved count
        // The page's once-per-reader view count; true for a new view.
        std::function<QCoro::Task<bool>(QString postId)> recordView;
        std::function<std::optional<QString>()> currentUserId;
        std::function<QCoro::Task<QString>(QString userId)> followStatus;
        std::function<QCoro::Task<bool>(QString userId)> isFollowing;
        // The reader's choice for the author; unset: the videos service reads it.
        std::function<QCoro::Task<bool>(QString userId)> notifyEnabledForCreator;
        std::function<QCoro::Task<>(QString postId)> hidePost;
        std::function<QCoro::Task<>(QString postId)> unhidePost;
        // The follow control beside the author; unset: none.
        std::function<QWidget*(const Post& post, QWidget* parent)> followControl;
        // A new videos page over `from` (the mini player's expand).
        std::function<void(QWidget* from)> openVideosPage;
        // The videos already loaded, which the recommendations fall back on (none: read).
        std::function<QList<Post>()> pool;
        // A recommendation chosen.
        std::function<void(const Post& post)> openRecommendation;
        PreferenceStore* preferences = nullptr; // null: the process's store
        // How long the reader stays on a video before it counts, when it has not played yet.
        int viewDelayMs = 1500;
        // Players still letting their decoder go: this item opens its video once they have,
        // so that no more decoders are alive than the page allows.
        QList<QPointer<media::VideoPlayer>> decodersLeaving;
    };

    // How long a new item waits for the decoders leaving before it opens its video anyway (a
    // last resort: they go within a frame or a turn of the event loop).
    static constexpr int kDecoderWaitLimitMs = 3000;

    VideoItem(Post post, bool active, std::function<void()> onNext, Hooks hooks,
              QWidget* parent = nullptr);
    ~VideoItem() override;

    // The page moved: this item became current, or stopped being it.
    void setActive(bool active);
    // The page's copy changed (another post in this place, or a merged update).
    void setPost(const Post& post);

    const Post& post() const { return _post; }
    bool isActive() const { return m_active; }
    bool isReady() const { return m_ready; }
    QString errorText() const { return m_error; }
    bool following() const { return m_following; }
    bool ownVideo() const { return m_ownVideo; }
    bool viewRecorded() const { return m_viewRecorded; }
    bool creatorNotifications() const { return m_creatorNotifications; }
    bool loopingMode() const { return m_looping; }
    bool showRecommendations() const { return m_showRecommendations; }
    const QList<Post>& recommendations() const { return m_recommendations; }
    std::optional<int> savedCount() const { return m_savedCount; }
    media::VideoPlayer* player() const;
    SmallVideoControls* controls() const { return m_controls; }

    QCoro::Task<> _loadSavedCount();
    QCoro::Task<> _loadRecommendations();
    QCoro::Task<> _recordVideoView();
    QCoro::Task<> _undoHideVideo();
    QCoro::Task<> hideVideo();
    void importMiniPlayerAndShow();
    void toggleLooping();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _onVideoStateChanged();
    QCoro::Task<> loadFollowState();
    void startPlayer();
    void openSource();
    void fail(const QString& text);
    void refreshView();
    void refreshInfo();
    void layoutStage();
    QToolButton* sideButton(const QString& icon, const QString& name, const QString& label);

    Post _post;
    bool m_active = false;
    std::function<void()> m_onNext;
    Hooks m_hooks;
    PreferenceStore& m_preferences;
    QPointer<media::VideoPlayer> m_player;
    QUrl m_source;
    bool m_opened = false;
    bool m_ready = false;
    QString m_error;
    bool m_following = false;
    bool m_ownVideo = false;
    bool m_viewRecorded = false;
    bool m_creatorNotifications = false;
    bool m_looping = false;
    QList<Post> m_recommendations;
    bool m_showRecommendations = true;
    std::optional<int> m_savedCount;
    QTimer* m_viewTimer;

    QStackedLayout* m_faces = nullptr;
    QWidget* m_stage = nullptr;
    media::VideoView* m_view = nullptr;
    SmallVideoControls* m_controls = nullptr;
    LoadingSpinner* m_spinner = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_side = nullptr;
    QToolButton* m_loopButton = nullptr;
    QLabel* m_author = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_stats = nullptr;
    QLabel* m_bell = nullptr;
    QWidget* m_follow = nullptr;
    QWidget* m_recommendationsRow = nullptr;
    QHBoxLayout* m_recommendationsLayout = nullptr;
    QWidget* m_hiddenFace = nullptr;
};

} // namespace halvio
