#pragma once

#include "app/media/media_bar_builder.h"
#include "platform/async/single_flight.h"
#include "platform/ui/notifier.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;
class QToolButton;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace halvio {

class PreferenceStore;
class SensitiveContentCover;
class SmallVideoControls;
class VideoBufferOverlay;
class VideoPlayCoordinator;

namespace media {
class PlaybackOptionsMenu;
class VideoPlayer;
class VideoView;
class VisibilityDetector;
} // namespace media

// The inline video of a post card: the file is brought into the media cache first, a spinner
// shows while the player prepares (the first frame and a retry button when it cannot play),
// then the video plays with compact controls, a mute / full-screen pill after a tap, and a
// buffering and offline mark. It plays while more than half of it is on screen and autoplay is
// on; one feed video plays at a time, and a player off screen frees its decoder.
class FeedVideoPlayer : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString postId;
        bool isSensitive = false;
        QString sensitivityTitle;
        QString sensitivityDescription;
        MediaBarBuilder actionBarBuilder;
        MediaBarBuilder statsBarBuilder;
        // The offline flag for the buffering mark; null: OfflineService's.
        Notifier<bool>* offline = nullptr;
        // Null: the process defaults.
        PreferenceStore* preferences = nullptr;
        VideoPlayCoordinator* coordinator = nullptr;
        Notifier<bool>* autoPlay = nullptr;
    };

    explicit FeedVideoPlayer(const QString& mediaUrl, QWidget* parent = nullptr);
    FeedVideoPlayer(const QString& mediaUrl, Options options, QWidget* parent = nullptr);
    ~FeedVideoPlayer() override;

    QString mediaUrl() const { return m_mediaUrl; }
    QString playerKey() const { return m_playerKey; }
    bool isLoading() const { return m_isLoading; }
    bool hasError() const { return m_hasError; }
    bool isReady() const { return m_ready; }
    bool isMuted() const { return m_isMuted; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool isVisibleEnough() const { return m_isVisible; }
    // False until the player was first on screen: nothing is fetched or decoded before.
    bool prepareStarted() const { return m_prepareStarted; }
    bool autoPlayEnabled() const { return m_autoPlayEnabled; }
    bool isTvMode() const { return m_isTvMode; }
    bool isDownloading() const { return m_download.isRunning(); }
    QByteArray thumbnail() const { return m_thumbnail; }
    // Null before the preparation succeeded.
    media::VideoPlayer* controller() const { return m_video; }

    // Plays now (claiming the one active slot) or pauses.
    void play();
    void pause();
    // The reader uncovered a sensitive video.
    void reveal();
    // The veil over a sensitive video once it is ready to play; null when none is shown.
    SensitiveContentCover* cover() const { return m_cover; }

    void _toggleMute();
    void _showControlsTemporarily();
    void _hideControls();
    void _openFull();
    void _onVisibilityChanged(qreal fraction);
    QCoro::Task<> _downloadVideo();
    QCoro::Task<> _shareVideo();
    // The player's options (playback speed) at a point of the screen, once it can play; null
    // before.
    media::PlaybackOptionsMenu* openOptions(const QPoint& globalPos);
    void _enterTVMode();
    void _exitTVMode();
    void retry();

    // The preparing face's height for a window size.
    static qreal preparingHeight(const QSize& window);
    // The playing area's height for a window size and the video's natural size.
    static qreal playingHeight(const QSize& window, const QSize& video);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _prepareThumbnailAndController();
    QCoro::Task<QByteArray> _generateThumbnail();
    // Makes and loads a controller from `source`; null when it cannot play.
    QCoro::Task<media::VideoPlayer*> createController(QUrl source);
    void becomeReady();
    void updatePlayback();
    void updateHeight();
    void layoutChildren();
    QSize windowSize() const;

    QString m_mediaUrl;
    Options m_options;
    PreferenceStore& m_preferences;
    VideoPlayCoordinator& m_coordinator;
    Notifier<bool>& m_autoPlay;

    media::VideoPlayer* m_video = nullptr;
    SensitiveContentCover* m_cover = nullptr;
    bool m_ready = false;
    bool m_autoPlayEnabled = true;
    bool m_isVisible = false;
    bool m_prepareStarted = false;
    SingleFlight<bool> m_download;
    bool m_isLoading = true;
    QByteArray m_thumbnail;
    QImage m_thumbnailImage;
    bool m_hasError = false;
    bool m_isMuted = false;
    QString m_playerKey;
    bool m_controlsVisible = false;
    QTimer* m_hideTimer;
    bool m_isTvMode = false;
    bool m_revealed = false;
    bool m_userPaused = false;
    int m_fullPages = 0; // full-screen pages open over the feed

    media::VisibilityDetector* m_visibility;
    media::VideoView* m_view = nullptr;
    VideoBufferOverlay* m_overlay = nullptr;
    SmallVideoControls* m_controls = nullptr;
    QWidget* m_pill = nullptr;
    QToolButton* m_muteButton = nullptr;
    QPushButton* m_retry;
    // Why the video did not load, above its retry button.
    QLabel* m_errorText;
    QString m_lastError;
    QVariantAnimation* m_spinnerFade;
    qreal m_spinnerOpacity = 1;
    QTimer* m_spin;
    int m_angle = 0;
    QObject* m_watchedWindow = nullptr;
};

} // namespace halvio
