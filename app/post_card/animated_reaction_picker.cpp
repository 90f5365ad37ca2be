#include "app/post_card/animated_reaction_picker.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/reaction_choice.h"
#include "app/post_card/shimmering_reaction_item.h"
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/theme_data.h"

#include <QEasingCurve>
#include <QHBoxLayout>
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

// The entrance curves of each item: scale 0 → 1.2 (elastic out, period 0.4), slide from one
// item height below (ease-out cubic) and the shine (the standard ease-in-out).
const QEasingCurve& pickerElasticOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::OutElastic);
        c.setAmplitude(1.0);
        c.setPeriod(0.4);
        return c;
    }();
    return curve;
}

const QEasingCurve& pickerShimmerCurve() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

// The route that holds the picker at its computed place over a light scrim.
class ReactionPickerRoute : public ModalRoute {
public:
    ReactionPickerRoute(QWidget* content, QRect place)
        : ModalRoute(content, true, 120)
        , m_place(place) {
        setSurfaceColor(Qt::white);
        auto* layout = new QVBoxLayout(panel());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    }
    void openOver(QWidget* context) { open(context); }

protected:
    QRect panelGeometry() const override {
        QRect place = m_place;
        place.setHeight(content() ? content()->sizeHint().height() : 96);
        return place;
    }
    QPainterPath panelShape(const QRectF& rect) const override {
        QPainterPath path;
        path.addRoundedRect(rect, 20, 20);
        return path;
    }
    QRect animatedGeometry(const QRect& final, qreal) const override { return final; }

private:
    QRect m_place;
};

} // namespace

AnimatedReactionPicker::AnimatedReactionPicker(QList<ReactionType> reactions, QWidget* parent)
    : QWidget(parent)
    , m_reactions(std::move(reactions)) {
    setObjectName(u"reactionPicker"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(6);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"reactionStrip"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFixedHeight(ShimmeringReactionItem::kTile);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < m_reactions.size(); ++i) {
        QWidget* item = _buildShimmeringReaction(m_reactions.at(i), i);
        m_items.append(item);
        row->addWidget(item);
        if (i == 1) {
            // The two plain verdicts stand apart from the feelings.
            row->addSpacing(6);
            auto* divider = new QWidget(m_row);
            divider->setObjectName(u"reactionDivider"_s);
            divider->setFixedSize(1, 40);
            divider->setStyleSheet(u"background: %1; border-radius: 1px;"_s.arg(
                AppTheme::css(divider, u"dividerSoft"_s)));
            row->addWidget(divider, 0, Qt::AlignVCenter);
            row->addSpacing(6);
        }
    }
    row->addSpacing(48);
    m_row->adjustSize();
    m_scroll->setWidget(m_row);
    // The scroll area fills what it holds with the window colour: the tiles lie on the white
    // panel in either theme.
    m_row->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    m_bar = new QWidget(this);
    m_bar->setObjectName(u"reactionScrollBar"_s);
    m_bar->setFixedHeight(8);
    m_bar->installEventFilter(this);
    column->addWidget(m_bar);

    for (QWidget** fade : {&m_leftFade, &m_rightFade}) {
        *fade = new QWidget(m_scroll);
        (*fade)->setAttribute(Qt::WA_TransparentForMouseEvents);
        (*fade)->hide();
    }
    // The edge fades darken what scrolls under them: the theme's shadow at 8 %, to clear.
    AppTheme::onThemeChange(this, [this] {
        QColor shade = ThemeData::of(this).colors.shadow;
        shade.setAlpha(20);
        QColor clear = shade;
        clear.setAlpha(0);
        const QString fade = u"background: qlineargradient(x1:%1, y1:0, x2:%2, y2:0, stop:0 %3,"
                             " stop:1 %4);"_s;
        m_leftFade->setStyleSheet(
            fade.arg(u"0"_s, u"1"_s, AppTheme::css(shade), AppTheme::css(clear)));
        m_rightFade->setStyleSheet(
            fade.arg(u"1"_s, u"0"_s, AppTheme::css(shade), AppTheme::css(clear)));
    });

    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &AnimatedReactionPicker::scrollChanged);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { m_bar->update(); });

    for (int i = 0; i < m_items.size(); ++i) {
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(120);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        auto* item = static_cast<ShimmeringReactionItem*>(m_items.at(i));
        connect(animation, &QVariantAnimation::valueChanged, item, [item](const QVariant& v) {
            const qreal t = v.toReal();
            item->setEntrance(1.2 * pickerElasticOut().valueForProgress(t),
                              1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
            item->setShimmer(pickerShimmerCurve().valueForProgress(t));
        });
        m_entrances.append(animation);
    }
    // The first item at once, each next one 25 ms later; closing the picker ends the sequence.
    QTimer::singleShot(0, this, &AnimatedReactionPicker::startNext);
}

AnimatedReactionPicker::~AnimatedReactionPicker() = default;

void AnimatedReactionPicker::startNext() {
    if (m_started >= m_entrances.size())
        return;
    m_entrances.at(m_started)->start();
    ++m_started;
    if (m_started < m_entrances.size())
        QTimer::singleShot(25, this, &AnimatedReactionPicker::startNext);
}

QWidget* AnimatedReactionPicker::itemFor(ReactionType kind) const {
    for (QWidget* item : m_items)
        if (static_cast<ShimmeringReactionItem*>(item)->kind() == kind)
            return item;
    return nullptr;
}

QWidget* AnimatedReactionPicker::_buildShimmeringReaction(ReactionType kind, int place) {
    auto* item = new ShimmeringReactionItem(kind, place, m_row);
    item->setEntrance(0, 1);
    connect(item, &ShimmeringReactionItem::selected, this, &AnimatedReactionPicker::selected);
    return item;
}

int AnimatedReactionPicker::scrollOffset() const {
    return m_scroll->horizontalScrollBar()->value();
}

void AnimatedReactionPicker::setScrollOffset(int offset) {
    m_scroll->horizontalScrollBar()->setValue(offset);
}

void AnimatedReactionPicker::scrollChanged() {
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // The value counts from the start of the reading direction in either direction.
    const int offset = bar->value();
    m_showLeftFade = offset > 2;
    m_showRightFade = offset < bar->maximum() - 2;
    const int h = m_scroll->height();
    m_leftFade->setGeometry(0, 0, 18, h);
    m_rightFade->setGeometry(m_scroll->width() - 18, 0, 18, h);
    m_leftFade->setVisible(m_showLeftFade);
    m_rightFade->setVisible(m_showRightFade);
    m_bar->update();
}

QPair<int, int> AnimatedReactionPicker::thumbGeometry() const {
    const QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int v = m_bar->width();
    const double c = bar->maximum() + v;
    const int thumb = int(std::clamp(double(v) / std::max(1.0, c) * v, 0.12 * v, double(v)));
    const int range = std::max(0, int(c) - v);
    const int x = range > 0 ? int(double(bar->value()) / range * (v - thumb)) : 0;
    return {x, thumb};
}

bool AnimatedReactionPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_bar) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(m_bar);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 15));
            painter.drawRoundedRect(QRectF(0, 1, m_bar->width(), 6), 4, 4);
            const auto [x, w] = thumbGeometry();
            painter.setBrush(QColor(0, 0, 0, 46));
            painter.drawRoundedRect(QRectF(x, 2, w, 4), 4, 4);
            return true;
        }
        auto* mouse = dynamic_cast<QMouseEvent*>(event);
        if (mouse && event->type() == QEvent::MouseButtonPress) {
            m_dragX = int(mouse->position().x());
            return true;
        }
        if (mouse && event->type() == QEvent::MouseMove && m_dragX >= 0) {
            const int dx = int(mouse->position().x()) - m_dragX;
            m_dragX = int(mouse->position().x());
            QScrollBar* bar = m_scroll->horizontalScrollBar();
            const double v = std::max(1, m_bar->width());
            const double c = bar->maximum() + v;
            bar->setValue(std::clamp(int(bar->value() + dx * c / v), 0, bar->maximum()));
            return true;
        }
        if (mouse && event->type() == QEvent::MouseButtonRelease) {
            m_dragX = -1;
            return true;
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void AnimatedReactionPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
}

QCoro::Task<std::optional<ReactionType>> AnimatedReactionPicker::openAt(QWidget* context,
                                                                        QPoint position) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        co_return std::nullopt;
    const QPoint local = window->mapFromGlobal(position);
    const auto placement = PostCardRules::pickerPlacement(local, window->width());
    if (!placement)
        co_return std::nullopt;
    auto* picker = new AnimatedReactionPicker(PostCardRules::pickerReactions());
    auto* route = new ReactionPickerRoute(
        picker, QRect(placement->left, placement->top, placement->width, 96));
    const auto chosen = co_await awaitReactionChoice(route, picker, context);
    co_return chosen;
}

} // namespace halvio
