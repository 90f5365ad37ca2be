#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QTimer;
class QVariantAnimation;

namespace halvio {

namespace media {
class VideoPlayer;
}

// The compact layer drawn over a playing video: a tap plays or pauses, the left and right
// edges jump 10 s, a thin progress bar seeks on a tap and shows a preview bubble under the
// pointer, with the times, a mute and a full-screen button. The buttons and zones show after an
// action and hide 4 s after the last one; the bar stays while the video plays. It fills the
// video it sits on and never owns the player.
class SmallVideoControls : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMs = 4000;
    // The hide of the players that carry this layer.
    static constexpr int kPlayerIdleHideMs = 8000;
    static constexpr int kIconAnimationMs = 450;
    static constexpr int kCentreIconHoldMs = 600;
    static constexpr int kSeekLabelHoldMs = 700;
    static constexpr int kFadeMs = 180;
    static constexpr int kPreviewFadeMs = 160;
    static constexpr int kPreviewHideMs = 300;
    static constexpr int kSeekStepSeconds = 10;
    static constexpr int kZoneWidth = 88;
    static constexpr int kBarMaxWidth = 220;
    static constexpr int kRowHeight = 36;
    static constexpr int kButtonSize = 28;
    static constexpr int kBubbleWidth = 120;
    static constexpr int kBubbleHeight = 68;

    // `onFullScreen`: how the player around the layer enters full screen; unset, the layer has
    // no full-screen button.
    SmallVideoControls(media::VideoPlayer* controller, std::function<void()> onFullScreen,
                       QWidget* parent = nullptr);
    ~SmallVideoControls() override;

    void setController(media::VideoPlayer* controller);
    media::VideoPlayer* controller() const;
    bool isAttached() const;

    // The position and the length, "0:07 / 1:15".
    QString timeText() const;
    bool controlsShown() const { return m_shown; }
    // The player's own hide: `ms` after the last action the whole layer goes, the bar of a
    // playing video too, until the next action (0: the bar stays while the video plays).
    void setIdleHideMs(int ms);
    bool layerAwake() const { return m_awake; }
    bool isMuted() const { return m_muted; }
    bool centreIconShown() const { return m_centreIcon; }
    // "+10s" / "-10s" while it shows.
    std::optional<QString> seekLabel() const;
    bool previewShown() const { return m_previewShown && m_previewX.has_value(); }
    qint64 previewTime() const { return m_previewMs; }
    std::optional<qreal> previewPosition() const { return m_previewX; }
    // A picture for the preview bubble (none: the bubble shows the time).
    void setPreviewImage(const QImage& image);

    // Where the parts lie in the layer's coordinates.
    QRect leftZone() const;
    QRect rightZone() const;
    QRect barRect() const;
    QRect muteRect() const;
    QRect fullScreenRect() const;
    QRect timeRect() const;

    void _togglePlay();
    void _showControls();
    void _seekRelative(int seconds);
    void _toggleMute();
    void _enterFullscreen();
    void _hidePreviewSoon();
    // The pointer at `x` along the bar: the bubble's place and time.
    void _trackPointer(qreal x);

    // Whole minutes, ":", seconds with two digits: 75 s read 1:15, 3,725 s read 62:05.
    static QString _formatDuration(qint64 ms);
    // The bar's width in a window of `windowWidth` for a layer `layerWidth` wide.
    static int barWidthFor(int windowWidth, int layerWidth);

Q_SIGNALS:
    // The user pressed play (the owner claims the one playing slot first).
    void playRequested();
    // A tap on the picture itself, after it toggled playing.
    void surfaceTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void onControllerUpdated();
    void fadeTo(QVariantAnimation* fade, qreal target, int ms);
    void runIconAnimation(int holdMs, std::function<void()> afterHold);
    qreal fraction() const;
    qint64 knownDuration() const;
    QRect rowRect() const;

    QPointer<media::VideoPlayer> m_controller;
    QList<QMetaObject::Connection> m_connections;
    std::function<void()> m_onFullScreen;
    qint64 m_lastDuration = 0;
    bool m_muted = false;
    bool m_centreIcon = false;
    bool m_shown = false;
    bool m_awake = true;
    QTimer* m_idle = nullptr; // made by setIdleHideMs
    QTimer* m_hide;
    QVariantAnimation* m_icon = nullptr; // made when first shown
    int m_iconRun = 0;
    QString m_seekText;
    bool m_seekShown = false;
    bool m_previewShown = false;
    std::optional<qreal> m_previewX;
    qint64 m_previewMs = 0;
    QImage m_previewImage;
    QTimer* m_previewHide;
    QVariantAnimation* m_zonesFade;
    QVariantAnimation* m_barFade;
    QVariantAnimation* m_previewFade;
    bool m_barPressed = false;
    bool m_tapPending = false;
};

} // namespace halvio
