/*
 * Shows reaction kinds as a row that scrolls sideways in a rounded white panel, held by an overlay
 * over the window. openAt builds both and waits for the choice, which starts as a mouse release
 * that the event filter turns into the selected signal. The animations start in the constructor:
 * the whole panel grows in, while each item has its own delayed controller whose progress
 * applyItem turns into scale, slide and bounce. Scrolling runs through scrollChanged, which
 * updates the edge fades and shifts the row a little for a parallax effect.
 */
#include "app/comments/controls/comment_reaction_strip.h"

#include "app/comments/controls/elastic_easing.h"
#include "app/core/app_theme.h"
#include "app/post_card/reaction_choice.h"
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/icons.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/scale_effect.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kStripBox = 28;
constexpr int kStripSlot = 44; // 4 margin, 4 padding, the box, 4 padding, 4 margin

// A soft shadow under a rounded shape: `blur` rings of falling alpha.
void paintStripShadow(QPainter& painter, const QRectF& shape, qreal radius, QColor color,
                      QPointF offset, int blur) {
    painter.save();
    painter.setPen(Qt::NoPen);
    const qreal alpha = color.alphaF();
    for (int i = blur; i > 0; --i) {
        // Each ring is a filled shape painted over the larger ones, so the shadow darkens towards
        // the middle. The ring alphas add up to the colour's own: for 0.25 and a blur of 4 they
        // are 0.025, 0.05, 0.075 and 0.1 from the outermost inwards.
        color.setAlphaF(float(alpha * (1.0 - qreal(i) / (blur + 1)) / blur * 2));
        painter.setBrush(color);
        const QRectF ring = shape.translated(offset).adjusted(-i, -i, i, i);
        painter.drawRoundedRect(ring, radius + i, radius + i);
    }
    painter.restore();
}

// The box of one kind: its shadow in the kind's colour and its looping animation.
class CommentStripBox : public QWidget {
public:
    CommentStripBox(ReactionType kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind) {
        // Presses fall through to the item, which is the widget the strip's event filter watches.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The 4 px on each side are room for the shadow, which would be cut at the widget's edge.
        setFixedSize(kStripBox + 8, kStripBox + 8);
        const bool animated =
            ReactionVisuals::hasLottie(kind) && !ReactionVisuals::lottiePath(kind).isEmpty();
        auto* view = new LottieView(
            animated ? ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(kind)) : QString(),
            ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kind)),
            QSize(kStripBox, kStripBox), this);
        view->setLooping(true);
        view->move(4, 4);
        // A view with nothing to show is replaced by a grey glyph of the same size at the same
        // place, so the kind can still be chosen.
        if (view->isEmpty()) {
            delete view;
            auto* glyph = new QLabel(this);
            glyph->setObjectName(u"commentReactionPlaceholder"_s);
            glyph->setFixedSize(kStripBox, kStripBox);
            glyph->setAlignment(Qt::AlignCenter);
            glyph->setPixmap(Icons::pixmap(u"image"_s, QColor(0xFF757575), 16));
            glyph->move(4, 4);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor shadow = ReactionVisuals::color(m_kind);
        shadow.setAlphaF(0.25f);
        paintStripShadow(painter, QRectF(4, 4, kStripBox, kStripBox), kStripBox / 2.0, shadow,
                         QPointF(0, 1), 4);
    }

private:
    ReactionType m_kind;
};

// One slot of the row: 44 × 44 around the box; a tap chooses the kind.
class CommentStripItem : public QWidget {
public:
    CommentStripItem(ReactionType kind, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind) {
        setObjectName(u"commentReaction_"_s + toString(kind));
        setAccessibleName(ReactionVisuals::displayName(kind));
        setToolTip(ReactionVisuals::displayName(kind));
        setFixedSize(kStripSlot, kStripSlot);
        setCursor(Qt::PointingHandCursor);
        m_box = new CommentStripBox(kind, this);
        m_box->move(4, 4);
        m_effect = new ScaleEffect(m_box);
        m_box->setGraphicsEffect(m_effect);
        // Scale 0 keeps the item invisible until its controller starts, which for later items is
        // more than a second after opening.
        setValues(0, 1, 1);
    }
    ReactionType kind() const { return m_kind; }
    // Drawn moved down by 20 px per unit of slide and scaled by scale × bounce; the layout
    // stays as it is.
    void setValues(qreal scale, qreal slide, qreal bounce) {
        m_scale = scale;
        m_slide = slide;
        m_bounce = bounce;
        m_effect->setScale(scale * bounce);
        m_effect->setOffsetY(20 * slide);
    }
    qreal scale() const { return m_scale; }
    qreal slide() const { return m_slide; }
    qreal bounce() const { return m_bounce; }

private:
    ReactionType m_kind;
    CommentStripBox* m_box;
    ScaleEffect* m_effect;
    qreal m_scale = 0;
    qreal m_slide = 1;
    qreal m_bounce = 1;
};

// The overlay that holds the strip: a barrier tinted black at alpha 66 over the whole window;
// a tap on it closes the overlay with no result.
class CommentStripRoute : public ModalRoute {
public:
    CommentStripRoute(QWidget* content, QRect place)
        : ModalRoute(content, true, 0)
        , m_place(place) {
        setObjectName(u"commentReactionOverlay"_s);
        auto* layout = new QVBoxLayout(panel());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    void openOver(QWidget* context) { open(context); }

protected:
    QRect panelGeometry() const override {
        // The place describes the visible panel; the widget is larger by kShadow on each side. The
        // strip takes the same amount off again in its margins and its painting, so the white
        // panel lands exactly on the place.
        const int m = CommentReactionStrip::kShadow;
        return m_place.adjusted(-m, -m, m, m);
    }
    // Empty, as the strip paints its own rounded panel and shadow.
    QPainterPath panelShape(const QRectF&) const override { return {}; }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 66));
    }

private:
    QRect m_place;
};

} // namespace

CommentReactionStrip::CommentReactionStrip(QList<ReactionType> reactions, QWidget* parent)
    : QWidget(parent)
    , m_reactions(std::move(reactions)) {
    setObjectName(u"commentReactionStrip"_s);
    auto* column = new QVBoxLayout(this);
    // The panel's padding inside the room kept for its shadow.
    column->setContentsMargins(kShadow + 6, kShadow + 4, kShadow + 6, kShadow + 4);
    column->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"commentReactionScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The holder has to keep its full width: fitted to the viewport, it would leave nothing to
    // scroll.
    m_scroll->setWidgetResizable(false);
    // As tall as a whole slot: a settled box is drawn at 1.2 times its size and would be cut
    // by a strip only as tall as the box.
    m_scroll->setFixedHeight(kStripSlot);
    m_scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The holder is what scrolls; the row moves inside it by the parallax shift.
    m_holder = new QWidget;
    m_holder->setAutoFillBackground(false);
    m_row = new QWidget(m_holder);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const ReactionType kind : m_reactions) {
        auto* item = new CommentStripItem(kind, m_row);
        // Items do not handle the mouse themselves; their releases are read in eventFilter.
        item->installEventFilter(this);
        m_items.append(item);
        row->addWidget(item);
    }
    // The holder has no layout to size the row, so this must come before the width is read. 26
    // kinds of 44 px make a row of 1144 px.
    m_row->adjustSize();
    m_holder->setFixedSize(m_row->width(), kStripSlot);
    m_scroll->setWidget(m_holder);
    m_holder->setAutoFillBackground(false); // the scroll area turned it on: the panel shows
    column->addWidget(m_scroll);

    // Children of the scroll area and not of the holder, so they stay at the edges while the row
    // moves beneath them, and let presses through to the items.
    for (QWidget** fade : {&m_leftFade, &m_rightFade}) {
        *fade = new QWidget(m_scroll);
        (*fade)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*fade)->hide();
    }
    m_leftFade->setObjectName(u"commentReactionLeftFade"_s);
    m_rightFade->setObjectName(u"commentReactionRightFade"_s);
    // The edge fades darken what scrolls under them: the theme's shadow at 8 %, to clear.
    AppTheme::onThemeChange(this, [this] {
        QColor shade = ThemeData::of(this).colors.shadow;
        shade.setAlpha(20);
        // The same colour at alpha 0, so the gradient changes in strength and not in hue.
        QColor clear = shade;
        clear.setAlpha(0);
        const QString fade = u"background: qlineargradient(x1:%1, y1:0, x2:%2, y2:0, stop:0 %3,"
                             " stop:1 %4);"_s;
        // Both fades share one gradient; swapping x1 and x2 puts the dark end at the outer edge of
        // each.
        m_leftFade->setStyleSheet(
            fade.arg(u"0"_s, u"1"_s, AppTheme::css(shade), AppTheme::css(clear)));
        m_rightFade->setStyleSheet(
            fade.arg(u"1"_s, u"0"_s, AppTheme::css(shade), AppTheme::css(clear)));
    });
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &CommentReactionStrip::scrollChanged);

    // The whole strip grows in over 300 ms.
    m_container = new QVariantAnimation(this);
    m_container->setDuration(300);
    m_container->setStartValue(0.0);
    m_container->setEndValue(1.0);
    m_container->setEasingCurve(ElasticEasing::outCurve());
    auto* grow = new ScaleEffect(this);
    // Set before the animation's first value, so the strip cannot flash at full size.
    grow->setScale(0);
    setGraphicsEffect(grow);
    // The effect is the connection's context, so the connection ends when the effect is deleted.
    connect(m_container, &QVariantAnimation::valueChanged, grow,
            [grow](const QVariant& v) { grow->setScale(v.toReal()); });
    // At rest the strip draws as itself: an effect over a scrolling area costs every frame.
    connect(m_container, &QVariantAnimation::finished, this,
            [this] { setGraphicsEffect(nullptr); });
    m_container->start();

    // Item i starts after 50·i ms and runs for 200 + 50·i ms; closing the strip deletes the
    // pending starts with it.
    for (int i = 0; i < m_items.size(); ++i) {
        auto* controller = new QVariantAnimation(this);
        // Later items are also slower: the first runs from 0 to 200 ms, while the last of 26
        // starts at 1250 ms, runs for 1450 ms and settles 2700 ms after the strip was built.
        controller->setDuration(200 + 50 * i);
        // No easing curve is set, because applyItem needs the plain progress from 0 to 1 to feed
        // two different curves.
        controller->setStartValue(0.0);
        controller->setEndValue(1.0);
        connect(controller, &QVariantAnimation::valueChanged, this, [this, i] { applyItem(i); });
        m_controllers.append(controller);
        QTimer::singleShot(50 * i, controller, [controller] { controller->start(); });
    }
}

CommentReactionStrip::~CommentReactionStrip() = default;

// The cast holds because the constructor fills m_items with CommentStripItem alone. Gives null for
// a kind the strip does not show, and the first match if a kind is listed twice.
QWidget* CommentReactionStrip::itemFor(ReactionType kind) const {
    for (QWidget* item : m_items)
        if (static_cast<CommentStripItem*>(item)->kind() == kind)
            return item;
    return nullptr;
}

int CommentReactionStrip::startedItems() const {
    int started = 0;
    // A controller still waiting for its timer is stopped at time 0. One that has finished is
    // stopped too, but keeps its end time, so it still counts as started.
    for (const QVariantAnimation* controller : m_controllers)
        if (controller->state() != QAbstractAnimation::Stopped || controller->currentTime() > 0)
            ++started;
    return started;
}

qreal CommentReactionStrip::containerScale() const {
    // The growth effect is the one effect this class sets on itself, hence the cast; once it is
    // removed the strip is at its full size.
    auto* grow = static_cast<ScaleEffect*>(graphicsEffect());
    return grow ? grow->scale() : 1.0;
}

// The index must be that of an item in the row, from 0 to one less than the number of kinds; the
// same goes for the two getters below.
qreal CommentReactionStrip::itemScale(int index) const {
    return static_cast<CommentStripItem*>(m_items.value(index))->scale();
}

qreal CommentReactionStrip::itemSlide(int index) const {
    return static_cast<CommentStripItem*>(m_items.value(index))->slide();
}

qreal CommentReactionStrip::itemBounce(int index) const {
    return static_cast<CommentStripItem*>(m_items.value(index))->bounce();
}

void CommentReactionStrip::applyItem(int index) {
    // At progress 0 the box has scale 0 and sits 20 px low; at 1 it is in place with bounce 1.2,
    // so 28 px are drawn as 33.6. Where the elastic curve passes 1 on the way, the slide turns
    // negative and the box rises above its place for a moment.
    const qreal t = m_controllers.at(index)->currentValue().toReal();
    const qreal out = ElasticEasing::out(t);
    static_cast<CommentStripItem*>(m_items.at(index))
        ->setValues(out, 1.0 - out, 1.0 + 0.2 * ElasticEasing::inOut(t));
}

void CommentReactionStrip::setScrollOffset(int offset) {
    // The bar limits the offset to its range, and a changed value comes back through
    // scrollChanged, which does the rest.
    m_scroll->horizontalScrollBar()->setValue(offset);
}

double CommentReactionStrip::parallaxShift() const {
    // The shift grows for the first 40 px of scrolling and then stays: an offset of 20 gives -1.6,
    // and 40 or 500 both give -3.2, which placeRow rounds to -2 and -3 px.
    return -0.08 * std::clamp(m_scrollOffset, -40.0, 40.0);
}

void CommentReactionStrip::scrollChanged() {
    const QScrollBar* bar = m_scroll->horizontalScrollBar();
    // The value counts from the start of the reading direction in either direction.
    const double max = bar->maximum();
    m_scrollOffset = bar->value();
    // Two px of slack at each end keep a fade from showing when there is next to nothing left to
    // scroll. With a maximum of 900, an offset of 897 still shows the right fade and 898 hides it.
    m_canScrollLeft = m_scrollOffset > 2;
    m_canScrollRight = m_scrollOffset < max - 2;
    const int h = m_scroll->height();
    m_leftFade->setGeometry(0, 0, 18, h);
    m_rightFade->setGeometry(m_scroll->width() - 18, 0, 18, h);
    m_leftFade->setVisible(m_canScrollLeft);
    m_rightFade->setVisible(m_canScrollRight);
    placeRow();
}

// The row moves inside a holder of fixed size, so the shift leaves the scroll range unchanged and
// cannot set off another scroll.
void CommentReactionStrip::placeRow() {
    // A positive offset moves the row to the left.
    m_row->move(int(std::lround(parallaxShift())), 0);
}

void CommentReactionStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The fades belong to no layout, so they are placed by hand whenever the strip's size changes.
    m_leftFade->setGeometry(0, 0, 18, m_scroll->height());
    m_rightFade->setGeometry(m_scroll->width() - 18, 0, 18, m_scroll->height());
}

bool CommentReactionStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* item = dynamic_cast<CommentStripItem*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The pressed item also receives a release that happens elsewhere, so the position is
        // tested: dragging off an item before letting go chooses nothing. A release that counts is
        // consumed here.
        if (item && item->rect().contains(mouse->position().toPoint())) {
            Q_EMIT selected(item->kind());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommentReactionStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // The shadow's rings are filled, so the white panel has to be painted after them to cover
    // their middle.
    paintStripShadow(painter, panel, 20, QColor(0, 0, 0, 20), QPointF(0, 1), 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(panel, 20, 20);
}

QCoro::Task<std::optional<ReactionType>>
CommentReactionStrip::openAt(QWidget* context, QRect place, QList<ReactionType> reactions) {
    // Checked before anything is built, so a call without a context has the same result as a
    // dismissed strip.
    if (!context || !context->window())
        co_return std::nullopt;
    // Created without a parent; the route's layout then takes it into the panel, which owns it
    // from there on.
    auto* strip = new CommentReactionStrip(std::move(reactions));
    auto* route = new CommentStripRoute(strip, place);
    const auto chosen = co_await awaitReactionChoice(route, strip, context);
    co_return chosen;
}

} // namespace halvio
