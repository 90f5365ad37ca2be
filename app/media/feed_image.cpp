/*
 * Shows one picture at a height worked out from the window's size instead of the widget's own.
 * setMediaUrl starts a load through _resolveImage, the image's stateChanged signal brings the
 * natural size, and updateHeight turns that into a fixed height through heightFor. The same step
 * runs when the widget is shown and when its window is resized, so m_natural and m_resolved must
 * be up to date before it is called. A left tap on the picture or a click on the badge opens the
 * full-screen page.
 */
#include "app/media/feed_image.h"

#include "app/media/cached_image.h"
#include "app/media/full_screen_image_page.h"
#include "platform/ui/navigator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <cmath>

namespace halvio {

namespace {
// The "عرض كامل" chip: white semi-bold text on translucent black.
class FeedImageBadge : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        p.setPen(Qt::white);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
    }
};
} // namespace

FeedImage::FeedImage(const QString& mediaUrl, MediaPageParts parts, bool fullWidth, QWidget* parent)
    : QWidget(parent)
    , m_parts(std::move(parts))
    , m_fullWidth(fullWidth)
    , m_image(new CachedImage({}, CachedImage::Fit::Cover, -1, -1, this))
    , m_badge(new FeedImageBadge(QStringLiteral("عرض كامل"), this)) {
    setObjectName(QStringLiteral("feed_image"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_image->setCornerRadius(fullWidth ? 0 : 12);
    // Mouse events pass through the picture, so a tap on it arrives in this widget's
    // mouseReleaseEvent.
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setObjectName(QStringLiteral("feed_image_full"));
    QFont font = m_badge->font();
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(12);
    m_badge->setFont(font);
    connect(m_badge, &QPushButton::clicked, this, &FeedImage::_openFull);
    // Connected before setMediaUrl runs below, so a state reported during the first setUrl is not
    // missed. An error leaves m_natural empty, which makes heightFor use its fallback proportions.
    connect(m_image, &NetworkImage::stateChanged, this, [this](NetworkImage::State state) {
        // The size comes from the same cached picture that is drawn.
        if (state == NetworkImage::State::Ready) {
            m_natural = m_image->image().size();
            m_resolved = true;
        } else if (state == NetworkImage::State::Error) {
            m_resolved = true;
        }
        updateHeight();
    });
    setMediaUrl(mediaUrl);
}

void FeedImage::setMediaUrl(const QString& mediaUrl) {
    // The same address is loaded again only while the image is Empty; one that ended in Error is
    // not tried again by this call.
    if (mediaUrl == m_mediaUrl && m_image->state() != NetworkImage::State::Empty)
        return;
    m_mediaUrl = mediaUrl;
    _resolveImage();
}

void FeedImage::_resolveImage() {
    // Cleared before setUrl: if a state were reported during that call, clearing afterwards would
    // wipe the new size.
    m_natural = {};
    m_resolved = false;
    m_image->setUrl(QUrl(m_mediaUrl));
    updateHeight();
}

// In a 400 × 800 window a 1000 × 500 picture works out at 200 and is raised to 220. With no known
// size, full width gives 400 × 11 / 18, about 244, and the other case gives 533, cut to 0.6 × 800
// = 480.
qreal FeedImage::heightFor(const QSize& window, const QSize& natural, bool fullWidth) {
    const qreal w = window.width();
    qreal height;
    if (natural.width() > 0 && natural.height() > 0)
        height = w * natural.height() / natural.width();
    else
        height = fullWidth ? w * 11 / 18 : w * 4 / 3;
    // A window too low for the range keeps the lower bound.
    return qMax(220.0, qMin(height, 0.6 * window.height()));
}

void FeedImage::updateHeight() {
    // Without a parent, window() is the widget itself, and its own size is used.
    const QWidget* win = window();
    const QSize windowSize = win && win != this ? win->size() : size();
    setFixedHeight(
        int(std::lround(heightFor(windowSize, m_resolved ? m_natural : QSize(), m_fullWidth))));
}

QSize FeedImage::sizeHint() const {
    return {width() > 0 ? width() : 400, height()};
}

void FeedImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* win = window();
    // The window is known for certain only once the widget is shown, and it can differ after
    // reparenting, so the resize filter moves along with it.
    if (win != this && m_watchedWindow != win) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        win->installEventFilter(this);
        m_watchedWindow = win;
    }
    updateHeight();
}

bool FeedImage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateHeight();
    return QWidget::eventFilter(watched, event);
}

void FeedImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_image->setGeometry(rect());
    const QSize badge = m_badge->sizeHint();
    m_badge->setGeometry(width() - 8 - badge.width(), height() - 8 - badge.height(), badge.width(),
                         badge.height());
    m_badge->raise();
}

void FeedImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The tap is the picture's: the card under it does not open the post as well.
        event->accept();
        _openFull();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FeedImage::_openFull() {
    Navigator::of(this).push(new FullScreenImagePage(m_mediaUrl, m_parts));
}

} // namespace halvio
