/*
 * Shows content in a panel fixed to the bottom edge, inside a scroll area and below an optional
 * drag handle. The resting place is worked out from the options and the content's height, and the
 * slide and the current drag are then added as a downward shift. Mouse events on the handle reach
 * the sheet through an event filter, which changes the height fraction or the drag offset and asks
 * for a new layout. Closing goes through the modal route, so the function that closes a sheet from
 * inside its content serves dialogs too.
 */
#include "platform/ui/bottom_sheet.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace halvio {

namespace {

// The small rounded bar at the top of a sheet.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("sheetDragHandle"));
        setFixedHeight(22);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = palette().color(QPalette::WindowText);
        c.setAlphaF(0.4);
        // Centred both ways in the 22 pixel handle: 9 above, 4 for the bar, 9 below. At a width of
        // 400 it runs from 184 to 216.
        const QRectF bar(width() / 2.0 - 16, 9, 32, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(bar, 2, 2);
    }
};

} // namespace

BottomSheet::BottomSheet(QWidget* content, const BottomSheetOptions& options)
    : ModalRoute(content, options.dismissible, options.animationMs)
    , m_options(options)
    , m_fraction(options.heightFraction) {
    setObjectName(QStringLiteral("bottomSheet"));
    setSurfaceColor(options.background);
    auto* layout = new QVBoxLayout(panel());
    // Without a handle, half the corner radius keeps the content away from the rounded corners: a
    // radius of 16 leaves 8 pixels.
    layout->setContentsMargins(0, options.showDragHandle ? 0 : options.cornerRadius / 2, 0, 0);
    layout->setSpacing(0);
    if (options.showDragHandle) {
        m_handle = new DragHandle(panel());
        m_handle->installEventFilter(this);
        layout->addWidget(m_handle);
    }
    m_scroll = new QScrollArea(panel());
    m_scroll->setObjectName(QStringLiteral("sheetScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    if (content) {
        content->setAutoFillBackground(false);
        m_scroll->setWidget(content);
        // A sheet sized to its content follows it when a part shows or hides later.
        content->installEventFilter(this);
    }
    layout->addWidget(m_scroll);
}

PageResult BottomSheet::showIn(QWidget* context, QWidget* content,
                               const BottomSheetOptions& options) {
    // The content belongs to this call from the start, so it is deleted even when no sheet can be
    // shown. The completed result keeps a waiting caller from hanging.
    if (!context || !content) {
        delete content;
        return PageResult::completed();
    }
    auto* sheet = new BottomSheet(content, options);
    sheet->open(context);
    return sheet->result();
}

int BottomSheet::contentHeight(int width) const {
    QWidget* c = content();
    if (!c)
        return 0;
    // Wrapped text grows taller as the sheet gets narrower, so such content is asked for its
    // height at the real width. The minimum hint wins when it is larger.
    const int h = c->hasHeightForWidth() ? c->heightForWidth(width) : c->sizeHint().height();
    return qMax(h, c->minimumSizeHint().height());
}

bool BottomSheet::resizable() const {
    // All three conditions must hold; with the default fractions of 0 the handle can only dismiss
    // the sheet.
    return m_options.heightFraction > 0 && m_options.minDragFraction > 0 &&
           m_options.maxDragFraction >= m_options.minDragFraction;
}

// Example: a 1000 by 800 window, default options and content 300 high. The width is 640 at x =
// 180, the height limit is 720, and the handle adds 22, so the panel is 322 high at y = 478.
QRect BottomSheet::panelGeometry() const {
    const int w = m_options.maxWidth > 0 ? qMin(width(), m_options.maxWidth) : width();
    // A resizable sheet may reach its upper drag fraction even where that exceeds the general
    // limit, for instance 1.0 against 0.9.
    const qreal maxFraction = resizable()
                                  ? qMax(m_options.maxHeightFraction, m_options.maxDragFraction)
                                  : m_options.maxHeightFraction;
    int maxH = int(height() * qBound(0.0, maxFraction, 1.0));
    if (m_options.maxHeight > 0)
        maxH = qMin(maxH, m_options.maxHeight);
    const int chrome =
        (m_handle ? m_handle->height() : 0) + panel()->layout()->contentsMargins().top();
    int h;
    if (m_options.heightFraction > 0)
        h = int(height() * (resizable() ? m_fraction : m_options.heightFraction));
    else
        h = chrome + contentHeight(w);
    // The panel keeps room for the handle and the top margin. The inner qMin holds the lower bound
    // at or below the upper one, as qBound requires, when the limit is smaller than that room.
    h = qBound(qMin(chrome, maxH), h, maxH);
    return QRect((width() - w) / 2, height() - h, w, h);
}

QPainterPath BottomSheet::panelShape(const QRectF& rect) const {
    // Rounded top corners only; the bottom edge sits on the window's edge.
    const qreal r = qMin<qreal>(m_options.cornerRadius, rect.height() / 2);
    QPainterPath path;
    // The box reaches r below the panel, so its lower curves fall outside the clip. A panel 400
    // high with r = 16 gets a box 416 high, of which the last 16 are cut off.
    path.addRoundedRect(rect.adjusted(0, 0, 0, r), r, r);
    QPainterPath clip;
    clip.addRect(rect);
    return path.intersected(clip);
}

QRect BottomSheet::animatedGeometry(const QRect& final, qreal progress) const {
    const int hidden = final.height();
    // Progress 0 puts the panel a full height lower, out of view, and 1 puts it in place: 400 high
    // at 0.75 sits 100 lower. The drag offset comes on top and is not reset when a drag closes the
    // sheet.
    return final.translated(0, int((1.0 - progress) * hidden) + m_dragOffset);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content() && event->type() == QEvent::LayoutRequest)
        relayoutPanel();
    if (watched == m_handle && (isDismissible() || resizable())) {
        // Drag the handle down: past a third of the sheet it closes, otherwise it springs back.
        // A resizable sheet first follows the handle between its two heights.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Global coordinates are needed because the handle moves with the panel during the
            // drag. A start of -1 means that no drag is under way.
            m_dragStartY = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y();
            m_dragStartFraction = m_fraction;
            return true;
        case QEvent::MouseMove:
            if (m_dragStartY >= 0) {
                const int y = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y();
                if (resizable() && height() > 0) {
                    // Moving down lowers the fraction, and only the part below the lower bound
                    // becomes an offset. In a window 800 high, from 0.5 with a lower bound of
                    // 0.25, a pull of 300 wants 0.125: the fraction stops at 0.25 and the sheet
                    // shifts down by 100.
                    const qreal wanted = m_dragStartFraction - qreal(y - m_dragStartY) / height();
                    m_fraction = qBound(m_options.minDragFraction, wanted,
                                        qMin(1.0, m_options.maxDragFraction));
                    m_dragOffset = isDismissible() && wanted < m_options.minDragFraction
                                       ? int((m_options.minDragFraction - wanted) * height())
                                       : 0;
                } else {
                    // A sheet of fixed height only follows downward; pulling up leaves it in
                    // place.
                    m_dragOffset = qMax(0, y - m_dragStartY);
                }
                relayoutPanel();
                update();
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (m_dragStartY >= 0) {
                m_dragStartY = -1;
                // For a panel 300 high an offset of 101 closes and 100 springs back. A resizable
                // sheet keeps the fraction it was dragged to, as only the offset is cleared.
                if (isDismissible() && m_dragOffset > panel()->height() / 3) {
                    close({});
                } else {
                    m_dragOffset = 0;
                    relayoutPanel();
                    update();
                }
            }
            return true;
        default:
            break;
        }
    }
    return ModalRoute::eventFilter(watched, event);
}

PageResult showBottomSheet(QWidget* context, QWidget* content, BottomSheetOptions options) {
    return BottomSheet::showIn(context, content, options);
}

bool closeSheet(QWidget* widget, const QVariant& result) {
    // Looks up any enclosing modal route, not a sheet in particular, which is what lets
    // closeDialog() rely on this function.
    ModalRoute* route = ModalRoute::enclosing(widget);
    if (!route)
        return false;
    route->close(result);
    return true;
}

} // namespace halvio
