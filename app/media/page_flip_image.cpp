/*
 * Shows one zoomable picture and, while the pager is between pages, draws a tilted still of it
 * instead. A pageChanged signal leads through _onScroll(), which records the position, to
 * showTurn(), which swaps the live view and the still and asks for a repaint; paintEvent() then
 * draws the still through flipTransform(). The turn and the pivot are both derived from
 * m_lastPage, so they agree within one paint.
 */
#include "app/media/page_flip_image.h"

#include "app/media/page_flip_controller.h"
#include "platform/media/zoom_image_view.h"

#include <QPainter>
#include <QUrl>
#include <cmath>

namespace halvio {

namespace {
// The perspective of the turn: the projection's depth term.
constexpr qreal kPageFlipPerspective = 0.0012;
constexpr qreal kPageFlipMaxTurn = 0.35;
} // namespace

PageFlipImage::PageFlipImage(const QString& url, int index, PageFlipController* controller,
                             QWidget* parent)
    : QWidget(parent)
    , m_index(index)
    , m_controller(controller)
    , m_view(new media::ZoomImageView(QUrl(url), this)) {
    setObjectName(QStringLiteral("page_flip_image_%1").arg(index));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    m_view->setFit(media::ZoomImageView::Fit::Contain);
    connect(m_view, &media::ZoomImageView::stateChanged, this, [this] { updateScaleRange(); });
    if (m_controller) {
        m_lastPage = m_controller->page();
        connect(m_controller, &PageFlipController::pageChanged, this, [this] { _onScroll(); });
    }
    updateScaleRange();
}

qreal PageFlipImage::turnFor(qreal delta) {
    return std::clamp(delta, -1.0, 1.0) * kPageFlipMaxTurn;
}

qreal PageFlipImage::turn() const {
    return turnFor(m_lastPage - m_index);
}

QTransform PageFlipImage::flipTransform() const {
    const qreal pivotX = pivotsOnLeftEdge() ? 0.0 : qreal(width());
    const qreal pivotY = height() / 2.0;
    // A turn about the vertical axis through the pivot, seen in perspective.
    const qreal a = turn();
    // The third entry makes the divisor w = 1 - x·sin(a)·0.0012, with x measured from the pivot.
    // Turn and x share their sign for either pivot, so w drops below 1 towards the free edge and
    // that edge looks nearer: at 0.35 rad, 400 px out, w is about 0.84.
    const QTransform rotation(std::cos(a), 0, -std::sin(a) * kPageFlipPerspective, 0, 1, 0, 0, 0,
                              1);
    // QTransform products apply left to right: the pivot moves to the origin, the turn happens
    // there, and the result moves back.
    return QTransform::fromTranslate(-pivotX, -pivotY) * rotation *
           QTransform::fromTranslate(pivotX, pivotY);
}

void PageFlipImage::_onScroll() {
    if (!m_controller)
        return;
    const qreal page = m_controller->page();
    // m_lastPage is left alone on an ignored move, so small steps add up: two steps of 0.00006
    // pass on the second.
    if (std::abs(page - m_lastPage) <= 0.0001)
        return;
    m_lastPage = page;
    ++m_rebuilds;
    showTurn();
}

void PageFlipImage::showTurn() {
    const bool turning = std::abs(turn()) > 1e-6;
    // The still is taken once, when a turn begins; later positions reuse it and only the transform
    // changes. isHidden() reflects the explicit hide() below, even if the page itself is not on
    // screen.
    if (turning && !m_view->isHidden()) {
        // The live view stops drawing while the page turns; a still of it turns in its place.
        // On black: the view's own background would show the theme's colour round the picture.
        const qreal dpr = devicePixelRatioF();
        // Sized in device pixels to stay sharp: a 400×300 view at ratio 2 needs 800×600.
        m_snapshot = QPixmap(m_view->size() * dpr);
        m_snapshot.setDevicePixelRatio(dpr);
        m_snapshot.fill(Qt::black);
        m_view->render(&m_snapshot, {}, {}, QWidget::DrawChildren);
        m_view->hide();
    } else if (!turning && m_view->isHidden()) {
        m_snapshot = QPixmap();
        m_view->show();
    }
    update();
}

void PageFlipImage::updateScaleRange() {
    const QSize picture = m_view->image().size();
    qreal coverOverContain = 1.0;
    // An empty picture or page keeps the ratio at 1, which avoids a division by zero. A 1600×900
    // picture on a 400×800 page has factors 0.25 and 0.889, a ratio of about 3.56, and so an upper
    // limit of about 10.7.
    if (!picture.isEmpty() && width() > 0 && height() > 0) {
        const qreal sx = qreal(width()) / picture.width();
        const qreal sy = qreal(height()) / picture.height();
        coverOverContain = std::max(sx, sy) / std::min(sx, sy);
    }
    // From 0.8 of "contained" to 3 times "covered", as scales of the contained picture.
    m_view->setScaleRange(0.8, 3.0 * coverOverContain);
}

void PageFlipImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
    updateScaleRange();
}

void PageFlipImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_view->isHidden() || m_snapshot.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(flipTransform());
    p.drawPixmap(rect(), m_snapshot);
}

} // namespace halvio
