/*
 * Runs a modal layer from opening to deletion, with one animation driving m_progress between 0 and
 * 1. Each step places the panel through the geometry hooks and repaints the scrim at matching
 * strength. Closing sets m_closing, completes the shared result and animates back to 0 before the
 * widget deletes itself.
 */
#include "platform/ui/modal_route.h"

#include "platform/ui/overlay.h"
#include "platform/ui/theme_data.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace halvio {

ModalRoute::ModalRoute(QWidget* content, bool dismissible, int animationMs)
    : m_content(content)
    , m_panel(new QWidget(this))
    , m_dismissible(dismissible) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("modalPanel"));
    // The route places the panel by hand, so it watches the panel's layout requests to place it
    // again when the content changes size.
    m_panel->installEventFilter(this);
    m_animation.setDuration(qMax(0, animationMs));
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        relayoutPanel();
        update();
    });
    // The opening animation ends here too; m_closing tells the two apart.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            finish();
    });
    if (content) {
        // Content deleted by its owner takes the route with it, with an empty result.
        connect(content, &QObject::destroyed, this, [this] {
            if (!m_closing) {
                m_result->complete({});
                m_closing = true;
                finish();
            }
        });
    }
}

ModalRoute::~ModalRoute() {
    // The content is deleted with the children, after this object's members: its destroyed
    // signal must not reach the handler above by then.
    if (m_content)
        disconnect(m_content, nullptr, this, nullptr);
    m_result->complete({});
}

void ModalRoute::open(QWidget* context) {
    Overlay::insert(context, this, Overlay::fill());
    if (m_animation.duration() == 0) {
        m_progress = 1;
        relayoutPanel();
    } else {
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.start();
    }
    setFocus(Qt::PopupFocusReason);
    // The content takes the focus last and so holds it; keys it ignores travel up to the route,
    // where Escape is handled.
    if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
}

void ModalRoute::close(const QVariant& value) {
    if (m_closing)
        return;
    // Set before the result and the signal go out, so a nested close() returns at once and
    // topmost() already skips this route.
    m_closing = true;
    m_result->complete(value);
    Q_EMIT closing();
    // The route stops taking input at once; the closing animation only draws.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_animation.duration() == 0 || !isVisible()) {
        finish();
        return;
    }
    m_animation.stop();
    // Starting from the current progress avoids a jump: a route closed at 0.4 of its opening goes
    // from 0.4 to 0.
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(0.0);
    m_animation.start();
}

void ModalRoute::finish() {
    hide();
    // Deletion waits for the event loop because finish() can run inside a signal of m_animation, a
    // member of this object.
    deleteLater();
}

ModalRoute* ModalRoute::enclosing(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<ModalRoute*>(w))
            return route;
    }
    return nullptr;
}

ModalRoute* ModalRoute::topmost(QWidget* widget) {
    if (!widget)
        return nullptr;
    const auto entries = Overlay::entries(widget->window());
    // The last entry is taken as the highest, so the search runs from the back; a route still
    // animating out no longer counts.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        auto* route = qobject_cast<ModalRoute*>(*it);
        if (route && !route->m_closing)
            return route;
    }
    return nullptr;
}

QRect ModalRoute::animatedGeometry(const QRect& final, qreal progress) const {
    Q_UNUSED(progress);
    return final;
}

void ModalRoute::relayoutPanel() {
    m_panel->setGeometry(animatedGeometry(panelGeometry(), m_progress));
}

QColor ModalRoute::surfaceColor() const {
    return m_surface.isValid() ? m_surface : ThemeData::of(this).colors.surface;
}

void ModalRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor scrim(0, 0, 0, 138);
    // At half progress the scrim has half its strength: 138 of 255 is about 54%, so about 27% is
    // drawn.
    scrim.setAlphaF(scrim.alphaF() * qBound(0.0, m_progress, 1.0));
    p.fillRect(rect(), scrim);
    const QPainterPath shape = panelShape(QRectF(m_panel->geometry()));
    p.fillPath(shape, surfaceColor());
    // A surface close to the page's own colour (dark themes) needs its edge to be seen.
    const QColor edge = ThemeData::of(this).colors.modalBorder;
    if (edge.alpha() > 0) {
        p.setPen(QPen(edge, 1));
        // The half-pixel shift puts the one-pixel pen on pixel centres, which keeps straight edges
        // at whole coordinates sharp.
        p.drawPath(shape.translated(0.5, 0.5));
    }
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
    // Presses that reach the route itself are on the scrim: the panel's children take their own.
    if (!m_panel->geometry().contains(event->position().toPoint()) && m_dismissible)
        close({});
    // Accepted even when nothing closes, so the press does not travel on to the parent widget.
    event->accept();
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        close({});
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalRoute::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayoutPanel();
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel && event->type() == QEvent::LayoutRequest)
        relayoutPanel();
    return QWidget::eventFilter(watched, event);
}

} // namespace halvio
