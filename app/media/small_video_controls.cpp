/*
 * Draws playback controls over a video and turns mouse input into calls on a media::VideoPlayer
 * that can be swapped or absent. Nothing is a child widget: the rectangle helpers give each part
 * its place, and both paintEvent and the mouse handlers use them, so what is drawn and what reacts
 * stay in step. Player signals lead to onControllerUpdated(), which sets the bar's fade target
 * from m_shown, m_awake and the playing state. Separate timers end the tapped-open state, the idle
 * wait and the seek preview, while fadeTo() moves the opacities that paintEvent reads.
 */
#include "app/media/small_video_controls.h"

#include "platform/media/video_player.h"
#include "platform/ui/icons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kPatch(0, 0, 0, 140);

// The fade begins at rest with an end value of 0, which fadeTo() reads as the current target. Each
// step repaints the owner, which is also the parent of the animation.
QVariantAnimation* makeFade(QWidget* owner) {
    auto* fade = new QVariantAnimation(owner);
    fade->setStartValue(0.0);
    fade->setEndValue(0.0);
    fade->setDuration(0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, owner, [owner] { owner->update(); });
    return fade;
}

qreal valueOf(const QVariantAnimation* fade) {
    return fade->currentValue().toReal();
}

void drawIcon(QPainter& p, const QString& name, const QPointF& centre, int size, qreal dpr) {
    const QPixmap pixmap = Icons::pixmap(name, Qt::white, size, dpr);
    p.drawPixmap(QPointF(centre.x() - size / 2.0, centre.y() - size / 2.0), pixmap);
}

} // namespace

SmallVideoControls::SmallVideoControls(media::VideoPlayer* controller,
                                       std::function<void()> onFullScreen, QWidget* parent)
    : QWidget(parent)
    , m_onFullScreen(std::move(onFullScreen))
    , m_hide(new QTimer(this))
    , m_previewHide(new QTimer(this)) {
    setObjectName(u"small_video_controls"_s);
    setMouseTracking(true);
    // Media controls keep their usual left-to-right order in an Arabic interface.
    setLayoutDirection(Qt::LeftToRight);
    m_zonesFade = makeFade(this);
    m_barFade = makeFade(this);
    m_previewFade = makeFade(this);
    m_hide->setSingleShot(true);
    m_hide->setInterval(kShownMs);
    // Ends the state opened by _showControls(). The side zones fade out here, but the bar is left
    // to onControllerUpdated(), which keeps it up while the video plays and the controls are
    // awake.
    connect(m_hide, &QTimer::timeout, this, [this] {
        m_shown = false;
        fadeTo(m_zonesFade, 0, kFadeMs);
        onControllerUpdated();
    });
    m_previewHide->setSingleShot(true);
    m_previewHide->setInterval(kPreviewHideMs);
    connect(m_previewHide, &QTimer::timeout, this, [this] {
        m_previewShown = false;
        // Dropped so that an old frame does not reappear when the next preview starts elsewhere.
        m_previewImage = {};
        m_previewX.reset();
        fadeTo(m_previewFade, 0, kPreviewFadeMs);
        update();
    });
    setController(controller);
}

SmallVideoControls::~SmallVideoControls() {
    // Cuts the player's signals before the members used by their handlers are destroyed.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
}

// Detaches from the former player before attaching to the new one; null just detaches. The
// player's destroyed signal leads here with null as well, so the controls fall back to the empty
// state by themselves.
void SmallVideoControls::setController(media::VideoPlayer* controller) {
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_controller = controller;
    // The length remembered from one video must not be used for the next.
    m_lastDuration = 0;
    // Without a player nothing is drawn, so clicks pass through to the widget below.
    setAttribute(Qt::WA_TransparentForMouseEvents, controller == nullptr);
    if (controller) {
        const auto refresh = [this] { onControllerUpdated(); };
        m_connections << connect(controller, &media::VideoPlayer::positionChanged, this, refresh)
                      << connect(controller, &media::VideoPlayer::durationChanged, this, refresh)
                      << connect(controller, &media::VideoPlayer::playingChanged, this, refresh)
                      << connect(controller, &QObject::destroyed, this,
                                 [this] { setController(nullptr); });
        // A missing volume counts as full.
        m_muted = controller->volume() == 0.0f;
    }
    onControllerUpdated();
}

media::VideoPlayer* SmallVideoControls::controller() const {
    return m_controller;
}

bool SmallVideoControls::isAttached() const {
    return !m_controller.isNull();
}

// Returns 0 while no length has been seen for this player.
qint64 SmallVideoControls::knownDuration() const {
    if (!m_controller)
        return 0;
    // Some backends report no length once the video ended: the last one known still holds.
    const qint64 now = m_controller->duration();
    return now > 0 ? now : m_lastDuration;
}

void SmallVideoControls::onControllerUpdated() {
    if (m_controller && m_controller->duration() > 0)
        m_lastDuration = m_controller->duration();
    const bool playing = m_controller && m_controller->isPlaying();
    // Starts the idle wait only if it is not already running. Position updates arrive here all
    // through playback, and restarting on each would keep the timer from ever running out.
    if (m_idle && m_idle->interval() > 0 && playing && m_awake && !m_idle->isActive())
        m_idle->start();
    // The bar is up after a tap, or while the video plays and the idle wait has not run out. A
    // paused video therefore loses its bar once m_hide fires.
    fadeTo(m_barFade, (m_shown || (playing && m_awake)) ? 1.0 : 0.0, kFadeMs);
    update();
}

// A value of 0 or less turns idle hiding off. The timer is created on the first call, so other
// methods must test m_idle for null and its interval for being positive.
void SmallVideoControls::setIdleHideMs(int ms) {
    if (!m_idle) {
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        connect(m_idle, &QTimer::timeout, this, [this] {
            m_awake = false;
            onControllerUpdated();
        });
    }
    m_idle->setInterval(ms);
    if (ms <= 0) {
        m_idle->stop();
        m_awake = true;
    }
}

void SmallVideoControls::fadeTo(QVariantAnimation* fade, qreal target, int ms) {
    // A fade already heading for this target is left alone. Otherwise each position update would
    // start it afresh and it would not get to its end in time.
    if (fade->endValue().toReal() == target)
        return;
    // Starts from the present opacity, so a change of direction does not jump: a fade-out caught
    // at 0.4 climbs from 0.4 back to 1.
    const qreal from = valueOf(fade);
    fade->stop();
    fade->setStartValue(from);
    fade->setEndValue(target);
    // Off screen there is nothing to fade: take the end value at once.
    fade->setDuration(isVisible() ? ms : 0);
    fade->start();
}

// Raises m_icon from 0 to 1, waits holdMs and then calls afterHold. The play icon and the seek
// label share this one animation, and paintEvent uses its value as the opacity of both.
void SmallVideoControls::runIconAnimation(int holdMs, std::function<void()> afterHold) {
    if (!m_icon) {
        m_icon = new QVariantAnimation(this);
        m_icon->setStartValue(0.0);
        m_icon->setEndValue(1.0);
        m_icon->setDuration(kIconAnimationMs);
        m_icon->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_icon, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Stopping midway does not emit finished, so the callback of an interrupted run stays
    // connected and runs after the next one. That way its flag is still cleared.
    m_icon->stop();
    QPointer self{this};
    // The single-shot connection makes a callback run once instead of after every later animation.
    // The check of self inside the hold timer is what lets callbacks use their own pointer
    // unchecked.
    connect(
        m_icon, &QVariantAnimation::finished, this,
        [self, holdMs, after = std::move(afterHold)] {
            QTimer::singleShot(holdMs, self, [self, after] {
                if (self)
                    after();
            });
        },
        Qt::SingleShotConnection);
    m_icon->start();
}

QString SmallVideoControls::_formatDuration(qint64 ms) {
    // Negative times count as zero. Minutes are neither padded nor turned into hours: 65000 ms
    // gives "1:05" and 3725000 ms gives "62:05".
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int SmallVideoControls::barWidthFor(int windowWidth, int layerWidth) {
    // Space for both buttons and their gaps is set aside even if there is no full screen button.
    // In a very narrow layer the last term of the minimum goes negative, and the floor of 40 px
    // applies.
    const int buttons = 8 + kButtonSize + 6 + kButtonSize + 16;
    return std::max(40, std::min({windowWidth / 2, kBarMaxWidth, layerWidth - buttons}));
}

QString SmallVideoControls::timeText() const {
    const qint64 position = m_controller ? m_controller->position() : 0;
    const qint64 duration = knownDuration();
    return _formatDuration(position) + u" / "_s + _formatDuration(duration);
}

std::optional<QString> SmallVideoControls::seekLabel() const {
    if (!m_seekShown || m_seekText.isEmpty())
        return std::nullopt;
    return m_seekText;
}

void SmallVideoControls::setPreviewImage(const QImage& image) {
    m_previewImage = image;
    update();
}

// Not limited to 1, since the position can pass a remembered length; paintEvent clamps it. An
// unknown length gives 0 and avoids a division by zero.
qreal SmallVideoControls::fraction() const {
    if (!m_controller)
        return 0;
    const qint64 duration = knownDuration();
    if (duration <= 0)
        return 0;
    return qreal(m_controller->position()) / qreal(duration);
}

// The bar and its buttons are centred as one group, 8 px above the bottom edge. The full screen
// button counts only when there is a callback for it, so the group stays centred without it.
QRect SmallVideoControls::rowRect() const {
    const int bar = barWidthFor(window() ? window()->width() : width(), width());
    const int buttons = 8 + kButtonSize + (m_onFullScreen ? 6 + kButtonSize : 0);
    const int w = bar + buttons;
    return QRect((width() - w) / 2, height() - 8 - kRowHeight, w, kRowHeight);
}

QRect SmallVideoControls::leftZone() const {
    return QRect(0, 0, kZoneWidth, height());
}

QRect SmallVideoControls::rightZone() const {
    return QRect(width() - kZoneWidth, 0, kZoneWidth, height());
}

QRect SmallVideoControls::barRect() const {
    const QRect row = rowRect();
    return QRect(row.x(), row.y(), barWidthFor(window() ? window()->width() : width(), width()),
                 kRowHeight);
}

QRect SmallVideoControls::muteRect() const {
    const QRect bar = barRect();
    // QRect::right() is the last pixel inside, hence the + 1 before the gap. A bar at x = 100 with
    // a width of 200 has right() = 299, so the button starts at 308.
    return QRect(bar.right() + 1 + 8, bar.y() + (kRowHeight - kButtonSize) / 2, kButtonSize,
                 kButtonSize);
}

QRect SmallVideoControls::fullScreenRect() const {
    // An empty rectangle contains no point, so the press test for this button fails without a
    // special case.
    if (!m_onFullScreen)
        return {};
    const QRect mute = muteRect();
    return QRect(mute.right() + 1 + 6, mute.y(), kButtonSize, kButtonSize);
}

QRect SmallVideoControls::timeRect() const {
    QFont f = font();
    // Must match the size paintEvent uses for the time text, or the patch would not fit it. The
    // extra 16 px below leave 8 on each side.
    f.setPixelSize(12);
    const int w = QFontMetrics(f).horizontalAdvance(timeText()) + 16;
    const QRect row = rowRect();
    return QRect((width() - w) / 2, row.y() - 22, w, 20);
}

// The flags are set before onControllerUpdated(), which derives the bar's target from them.
// Restarting both timers gives the full showing time after each action.
void SmallVideoControls::_showControls() {
    m_hide->stop();
    m_shown = true;
    m_awake = true;
    if (m_idle && m_idle->interval() > 0)
        m_idle->start();
    fadeTo(m_zonesFade, 1, kFadeMs);
    onControllerUpdated();
    m_hide->start();
}

void SmallVideoControls::_togglePlay() {
    if (!m_controller)
        return;
    _showControls();
    if (m_controller->isPlaying()) {
        m_controller->pause();
    } else {
        // Sent before play() so that listeners can prepare first. A listener may also detach the
        // player, which is why m_controller is tested again.
        Q_EMIT playRequested();
        if (m_controller)
            m_controller->play();
    }
    m_centreIcon = true;
    update();
    QPointer self{this};
    runIconAnimation(kCentreIconHoldMs, [self] {
        self->m_centreIcon = false;
        self->update();
    });
}

void SmallVideoControls::_seekRelative(int seconds) {
    if (!m_controller)
        return;
    _showControls();
    // The target is kept within the video: at 3000 ms a step of -10 seconds gives -7000, which
    // becomes 0.
    const qint64 duration = knownDuration();
    const qint64 target =
        std::clamp<qint64>(m_controller->position() + qint64(seconds) * 1000, 0, duration);
    m_controller->seek(target);
    // Negative numbers bring their own sign, so only forward steps get a plus: 10 gives "+10s" and
    // -10 gives "-10s".
    m_seekText = (seconds >= 1 ? u"+"_s : QString()) + QString::number(seconds) + u"s"_s;
    m_seekShown = true;
    update();
    QPointer self{this};
    runIconAnimation(kSeekLabelHoldMs, [self] {
        self->m_seekShown = false;
        self->m_seekText.clear();
        self->update();
    });
}

void SmallVideoControls::_toggleMute() {
    if (!m_controller)
        return;
    m_muted = !m_muted;
    // Only silence and full volume are used; unmuting does not bring back an earlier level.
    m_controller->setVolume(m_muted ? 0.0f : 1.0f);
    update();
    _showControls();
}

void SmallVideoControls::_enterFullscreen() {
    if (!m_controller || !m_onFullScreen)
        return;
    try {
        m_onFullScreen();
    } catch (const std::exception&) {
    }
}

void SmallVideoControls::_hidePreviewSoon() {
    m_previewHide->start();
}

// Takes x relative to the bar's left edge and limits it to the bar. With a bar of 200 px and a
// video of 60000 ms, x = 50 is a share of 0.25 and previews 15000 ms.
void SmallVideoControls::_trackPointer(qreal x) {
    if (!m_controller || !isVisible())
        return;
    const int w = barRect().width();
    const qreal share = w > 0 ? std::clamp(x / w, 0.0, 1.0) : 0.0;
    // Cancels a hide that is already counting down, because the pointer is back on the bar.
    m_previewHide->stop();
    m_previewX = std::clamp(x, 0.0, qreal(w));
    m_previewMs = qint64(qreal(knownDuration()) * share);
    m_previewShown = true;
    fadeTo(m_previewFade, 1, kPreviewFadeMs);
    update();
}

void SmallVideoControls::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_controller)
        return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    m_tapPending = false;
    const QRect bar = barRect();
    event->accept();
    // The order of these tests decides overlaps. The bar comes first and works even when faded
    // out, the two buttons react only while shown, and they go before the side zones, which span
    // the full height. What remains is a possible tap on the surface, settled on release.
    if (bar.contains(at)) {
        m_barPressed = true;
        const qreal x = at.x() - bar.x();
        _trackPointer(x);
        const qreal share = std::clamp(x / qreal(bar.width()), 0.0, 1.0);
        // The seek happens on the press; dragging afterwards moves only the preview.
        m_controller->seek(qint64(qreal(knownDuration()) * share));
        return;
    }
    if (m_shown && muteRect().contains(at))
        return _toggleMute();
    if (m_shown && fullScreenRect().contains(at))
        return _enterFullscreen();
    if (leftZone().contains(at))
        return _seekRelative(-kSeekStepSeconds);
    if (rightZone().contains(at))
        return _seekRelative(kSeekStepSeconds);
    m_tapPending = true;
}

void SmallVideoControls::mouseMoveEvent(QMouseEvent* event) {
    const QRect bar = barRect();
    const QPoint at = event->position().toPoint();
    // A drag that began on the bar keeps tracking outside it, with x clamped. Plain hovering
    // counts only over the bar and relies on the mouse tracking set in the constructor.
    if (m_barPressed || (event->buttons() == Qt::NoButton && bar.contains(at)))
        _trackPointer(at.x() - bar.x());
    else if (m_previewShown && !m_previewHide->isActive())
        _hidePreviewSoon();
    QWidget::mouseMoveEvent(event);
}

void SmallVideoControls::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    event->accept();
    if (m_barPressed) {
        m_barPressed = false;
        _hidePreviewSoon();
        return;
    }
    // Only a press that hit no control and is released inside the widget toggles playback.
    if (m_tapPending && rect().contains(event->position().toPoint())) {
        m_tapPending = false;
        QPointer self{this};
        _togglePlay();
        if (self)
            Q_EMIT surfaceTapped();
    }
    m_tapPending = false;
}

void SmallVideoControls::mouseDoubleClickEvent(QMouseEvent* event) {
    // The player around decides what a double click does (full screen in the feed).
    event->ignore();
}

// No more move events come once the pointer has left, so the preview's hiding has to be started
// here.
void SmallVideoControls::leaveEvent(QEvent* event) {
    if (m_previewShown)
        _hidePreviewSoon();
    QWidget::leaveEvent(event);
}

void SmallVideoControls::paintEvent(QPaintEvent*) {
    if (!m_controller)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = devicePixelRatioF();
    // Before the first icon animation m_icon is null, and the opacity is taken as 0.
    const qreal icon = m_icon ? valueOf(m_icon) : 0;
    const bool playing = m_controller->isPlaying();

    if (m_centreIcon) {
        p.setOpacity(icon);
        const QPointF centre = QRectF(rect()).center();
        p.setPen(Qt::NoPen);
        p.setBrush(kPatch);
        p.drawEllipse(centre, 34, 34);
        drawIcon(p, playing ? u"pause"_s : u"play_arrow"_s, centre, 40, dpr);
    }

    const qreal zones = valueOf(m_zonesFade);
    if (zones > 0) {
        p.setOpacity(zones);
        p.setPen(Qt::NoPen);
        p.setBrush(kPatch);
        for (const auto& [zone, name] :
             {std::pair{leftZone(), u"fast_rewind"_s}, std::pair{rightZone(), u"fast_forward"_s}}) {
            const QPointF centre = QRectF(zone).center();
            p.drawEllipse(centre, 24, 24);
            drawIcon(p, name, centre, 28, dpr);
        }
    }

    if (const auto label = seekLabel()) {
        p.setOpacity(icon);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(18);
        p.setFont(f);
        const int w = QFontMetrics(f).horizontalAdvance(*label) + 24;
        const QRectF box(QRectF(rect()).center() - QPointF(w / 2.0, 18), QSizeF(w, 36));
        p.setPen(Qt::NoPen);
        p.setBrush(kPatch);
        p.drawRoundedRect(box, 10, 10);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, *label);
    }

    const qreal barOpacity = valueOf(m_barFade);
    if (barOpacity > 0) {
        p.setOpacity(barOpacity);
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        const QRect time = timeRect();
        p.setPen(Qt::NoPen);
        p.setBrush(kPatch);
        p.drawRoundedRect(time, 6, 6);
        p.setPen(Qt::white);
        p.drawText(time, Qt::AlignCenter, timeText());

        const QRect bar = barRect();
        // The visible track is 6 px high, but the whole row height accepts presses.
        const QRectF track(bar.x(), bar.center().y() - 3, bar.width(), 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawRoundedRect(track, 3, 3);
        const qreal filled = std::clamp(fraction(), 0.0, 1.0) * track.width();
        if (filled > 0) {
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(track.x(), track.y(), filled, track.height()), 3, 3);
        }
        if (zones > 0) {
            // The buttons belong to both the bar and the tapped-open state, so the two opacities
            // are multiplied: 0.5 and 0.5 draw them at 0.25.
            p.setOpacity(barOpacity * zones);
            p.setBrush(kPatch);
            const QRect mute = muteRect();
            p.drawRoundedRect(mute, 8, 8);
            drawIcon(p, m_muted ? u"volume_off"_s : u"volume_up"_s, QRectF(mute).center(), 20, dpr);
            if (m_onFullScreen) {
                const QRect full = fullScreenRect();
                p.drawRoundedRect(full, 8, 8);
                drawIcon(p, u"fullscreen"_s, QRectF(full).center(), 20, dpr);
            }
        }
    }

    const qreal preview = valueOf(m_previewFade);
    if (preview > 0 && m_previewX) {
        p.setOpacity(preview);
        const QRect bar = barRect();
        // Centres the bubble on the pointer but keeps it within the bar. If the bubble is wider
        // than the bar, the inner maximum holds the upper limit at 0, since std::clamp needs
        // limits in order.
        const qreal left = bar.x() + std::clamp(*m_previewX - kBubbleWidth / 2.0, 0.0,
                                                std::max(0.0, qreal(bar.width() - kBubbleWidth)));
        const qreal bottom = bar.bottom() + 1 - 26;
        const QRectF label(left, bottom - 16, kBubbleWidth, 16);
        const QRectF box(left, label.top() - kBubbleHeight, kBubbleWidth, kBubbleHeight);
        QPainterPath clip;
        clip.addRoundedRect(box, 6, 6);
        p.save();
        // Rounds the corners of the picture and cuts off what overhangs. The restore below lifts
        // the clip again, so the outline and the time label are drawn whole.
        p.setClipPath(clip);
        p.fillRect(box, QColor(40, 40, 40));
        QFont f = font();
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        if (!m_previewImage.isNull()) {
            // Scales the frame to cover the box and keeps its proportions. A 400 by 400 image for
            // a box of 160 by 90 becomes 160 by 160, and the clip removes 35 px at the top and
            // bottom.
            const QSize cover =
                m_previewImage.size().scaled(box.size().toSize(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(box.center() - QPointF(cover.width() / 2.0, cover.height() / 2.0),
                               QSizeF(cover)),
                        m_previewImage);
        } else {
            p.drawText(box, Qt::AlignCenter, _formatDuration(m_previewMs));
        }
        p.restore();
        p.setPen(QPen(QColor(255, 255, 255, 150), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 6, 6);
        f.setPixelSize(11);
        f.setBold(false);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(label, Qt::AlignCenter, _formatDuration(m_previewMs));
    }
}

} // namespace halvio
