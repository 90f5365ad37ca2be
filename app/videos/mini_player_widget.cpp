/*
 * A fixed-size box that layers a video view and three buttons over a dark rounded face. A left
 * press arms it, movement past a threshold turns the press into a drag, and release either drops
 * the box or counts as a tap that expands it. The stored corner changes only at a drop, while the
 * overlay asks placedIn for a corner that fits the current window. Close and expand are left to
 * the callbacks given at construction.
 */
#include "app/videos/mini_player_widget.h"

#include "app/core/app_theme.h"
#include "platform/media/video_player.h"
#include "platform/media/video_view.h"
#include "platform/ui/icons.h"
#include "platform/ui/overlay.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kDragStart = 6; // pixels a press moves before it is a drag

} // namespace

MiniPlayerWidget::MiniPlayerWidget(media::VideoPlayer* player, std::function<void()> onClose,
                                   std::function<void()> onExpand, QPoint start, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_onClose(std::move(onClose))
    , m_onExpand(std::move(onExpand))
    , m_pos(start)
    , m_view(new media::VideoView(this)) {
    setObjectName(u"mini_player"_s);
    // The size is set before the view is placed and masked, because both take their measure from
    // rect().
    setFixedSize(kWidth, kHeight);
    setLayoutDirection(Qt::LeftToRight);
    setCursor(Qt::PointingHandCursor);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 120));
    setGraphicsEffect(shadow);
    m_view->setObjectName(u"mini_player_view"_s);
    m_view->setCover(true);
    m_view->setPlayer(player);
    m_view->setGeometry(rect());
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), 12, 12);
    // The view is a child widget and is not clipped by this box's painter, so it needs its own
    // mask for the rounded corners.
    m_view->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    // Taps and drags on the picture belong to the box.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_playPause = button(u"pause"_s, u"mini_player_play"_s, u"تشغيل أو إيقاف"_s);
    m_close = button(u"close"_s, u"mini_player_close"_s, u"إغلاق"_s);
    m_expand = button(u"fullscreen"_s, u"mini_player_expand"_s, u"توسيع"_s);
    connect(m_playPause, &QToolButton::clicked, this, [this] {
        if (!m_player)
            return;
        if (m_player->isPlaying())
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    connect(m_expand, &QToolButton::clicked, this, [this] {
        if (m_onExpand)
            m_onExpand();
    });
    if (player) {
        m_playing = player->isPlaying();
        connect(player, &media::VideoPlayer::playingChanged, this, &MiniPlayerWidget::_onCtrl);
    }
    // Run once by hand to set the right icon for a player that is already running or absent; later
    // runs come from playingChanged.
    _onCtrl();
    layoutButtons();
}

QToolButton* MiniPlayerWidget::button(const QString& icon, const QString& name,
                                      const QString& label) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setAccessibleName(label);
    b->setToolTip(label);
    b->setAutoRaise(true);
    b->setIcon(Icons::icon(icon, Qt::white, 18));
    b->setIconSize({18, 18});
    b->setFixedSize(30, 30);
    b->setStyleSheet(u"QToolButton { background: %1; border: none; border-radius: 8px; }"_s.arg(
        AppTheme::css(QColor(0, 0, 0, 140))));
    return b;
}

void MiniPlayerWidget::layoutButtons() {
    // In the 200 × 112 box the buttons sit at y = 76, with x = 6 for play, 44 for close and 164
    // for expand.
    const int y = kHeight - 6 - 30;
    m_playPause->move(6, y);
    m_close->move(6 + 30 + 8, y);
    m_expand->move(kWidth - 6 - 30, y);
}

void MiniPlayerWidget::_onCtrl() {
    // m_player turns null when the player is destroyed, which reads here as not playing.
    m_playing = m_player && m_player->isPlaying();
    m_playPause->setIcon(Icons::icon(m_playing ? u"pause"_s : u"play_arrow"_s, Qt::white, 18));
}

QPoint MiniPlayerWidget::clampedDrop(QPoint at, const QSize& window) {
    // A window under 216 × 128 has no room inside the margins: the box keeps the top-left one.
    const int maxX = std::max(kMargin, window.width() - kWidth - kMargin);
    // The lower bound of 8 also keeps std::clamp valid, since its minimum must not exceed its
    // maximum. In an 800 × 600 window the limits are 592 and 480, so a drop at (700, -5) lands at
    // (592, 8).
    const int maxY = std::max(kMargin, window.height() - kHeight - kMargin);
    return {std::clamp(at.x(), kMargin, maxX), std::clamp(at.y(), kMargin, maxY)};
}

QRect MiniPlayerWidget::placedIn(const QSize& window) const {
    return QRect(clampedDrop(m_pos, window), QSize(kWidth, kHeight));
}

void MiniPlayerWidget::dropAt(QPoint corner) {
    // The flag must fall before the relayout, because the overlay's placement callback gives no
    // rectangle while a drag is on. The corner is stored first for the same reason: the relayout
    // reads it through placedIn.
    m_dragging = false;
    m_pos = parentWidget() ? clampedDrop(corner, parentWidget()->size()) : corner;
    if (parentWidget())
        Overlay::relayout(parentWidget());
    else
        move(m_pos);
    update();
}

void MiniPlayerWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The same 12 px radius as the view's mask, so the face and the picture share one outline.
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(0x11, 0x11, 0x11));
}

void MiniPlayerWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    // The grab point is kept in box coordinates and the press in screen coordinates: the first
    // positions the box, the second measures how far the pointer went.
    m_grab = event->position().toPoint();
    m_pressAt = event->globalPosition().toPoint();
    event->accept();
}

void MiniPlayerWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return QWidget::mouseMoveEvent(event);
    // Both axes add up: 3 right and 2 down makes 5 and is still a tap, 3 and 3 makes 6 and starts
    // the drag. Once dragging, small moves count too.
    if (!m_dragging &&
        (event->globalPosition().toPoint() - m_pressAt).manhattanLength() < kDragStart)
        return;
    // The corner is not held inside the margins while the pointer moves, so the box may hang over
    // an edge until dropAt pulls it back. Grabbed at (50, 20) with the pointer at (300, 200), its
    // corner is (250, 180).
    m_dragging = true;
    // The box follows the pointer, held where it was grabbed.
    if (QWidget* host = parentWidget())
        move(host->mapFromGlobal(event->globalPosition().toPoint()) - m_grab);
    update();
}

void MiniPlayerWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    if (m_dragging) {
        QWidget* host = parentWidget();
        dropAt(host ? host->mapFromGlobal(event->globalPosition().toPoint()) - m_grab
                    : QWidget::pos());
        return;
    }
    // A press that slides off the box without becoming a drag is no tap. The callback comes last
    // because it may close this box.
    if (rect().contains(event->position().toPoint()) && m_onExpand)
        m_onExpand();
}

} // namespace halvio
