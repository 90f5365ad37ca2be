/*
 * Shows reaction tiles in a floating panel, lets them enter one after another and returns the one
 * that was picked. openAt() derives the place from a global point, puts the picker into a modal
 * route and awaits the choice. placeTiles() holds the layout rules for both measuring and moving:
 * heightForWidth() uses it to count rows, resizeEvent() to position the tiles. The route asks the
 * picker for that height when it sizes its panel.
 */
#include "app/post_card/animated_reaction_picker.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/reaction_choice.h"
#include "app/post_card/shimmering_reaction_item.h"
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/theme_data.h"

#include <algorithm>

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The entrance curves of each item: scale 0 → 1.2 (elastic out, period 0.4), slide from one
// item height below (ease-out cubic) and the shine (the standard ease-in-out).
const QEasingCurve& pickerElasticOut() {
    // Built on the first call and then shared by all pickers, so the animation steps do not set up
    // the curve again.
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
        // The height given at construction is only a start value; the real one depends on how many
        // rows the tiles need at this width.
        if (content())
            place.setHeight(content()->heightForWidth(place.width()));
        // Every row stays inside the window: the panel rises when it would run past the bottom.
        if (height() > 0)
            place.moveTop(std::max(8, std::min(place.top(), height() - place.height() - 8)));
        return place;
    }
    QPainterPath panelShape(const QRectF& rect) const override {
        QPainterPath path;
        path.addRoundedRect(rect, 20, 20);
        return path;
    }
    // Returns the final place for each step, so the panel neither slides nor grows while it opens.
    QRect animatedGeometry(const QRect& final, qreal) const override { return final; }

private:
    QRect m_place;
};

} // namespace

AnimatedReactionPicker::AnimatedReactionPicker(QList<ReactionType> reactions, QWidget* parent)
    : QWidget(parent)
    , m_reactions(std::move(reactions)) {
    setObjectName(u"reactionPicker"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tells the enclosing layout to ask heightForWidth(), since a narrower picker needs more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (int i = 0; i < m_reactions.size(); ++i)
        m_items.append(_buildShimmeringReaction(m_reactions.at(i), i));
    // The two plain verdicts stand apart from the feelings.
    m_divider = new QWidget(this);
    m_divider->setObjectName(u"reactionDivider"_s);
    m_divider->setFixedSize(1, 40);
    m_divider->setVisible(m_items.size() > 2);
    AppTheme::onThemeChange(this, [this] {
        m_divider->setStyleSheet(u"background: %1; border-radius: 1px;"_s.arg(
            AppTheme::css(m_divider, u"dividerSoft"_s)));
    });

    for (int i = 0; i < m_items.size(); ++i) {
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(120);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // The cast holds because m_items is filled only by _buildShimmeringReaction().
        auto* item = static_cast<ShimmeringReactionItem*>(m_items.at(i));
        connect(animation, &QVariantAnimation::valueChanged, item, [item](const QVariant& v) {
            const qreal t = v.toReal();
            // One linear progress value drives three curves. At 0 the tile has scale 0 and sits
            // one item height low; at 1 it rests at scale 1.2 with no offset.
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
    // m_started counts the entrances already begun, and the chain ends when it reaches the list's
    // size. With five tiles the last one starts about 100 ms after the first and settles 120 ms
    // later.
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
    auto* item = new ShimmeringReactionItem(kind, place, this);
    // Puts the tile in its start state at once, since its own animation may begin several steps
    // later.
    item->setEntrance(0, 1);
    connect(item, &ShimmeringReactionItem::selected, this, &AnimatedReactionPicker::selected);
    return item;
}

namespace {
// The panel's side and top/bottom spaces, the room a divider takes, and the gap between rows
// (a settled tile is drawn at 1.2 times its size).
constexpr int kSide = 6;
constexpr int kEdge = 8;
// The divider is 1 pixel wide and placed 13 / 2 = 6 pixels in, which leaves 6 on either side.
constexpr int kDividerRoom = 13;
constexpr int kRowGap = 8;
} // namespace

// Walks the tiles in reading order and returns the number of rows; widgets move only when move is
// true, so measuring has no side effect. x is counted from the leading edge and mirrored at the
// moment of placing.
int AnimatedReactionPicker::placeTiles(int width, bool move) const {
    if (m_items.isEmpty())
        return 0;
    const int cell = m_items.first()->width();
    const int tile = m_items.first()->height();
    // Never less than one tile, so a very narrow width still gives one tile per row.
    const int inner = std::max(cell, width - 2 * kSide);
    const int perRow = std::max(1, inner / cell);
    // The first row gives up a tile only when the divider leaves it no room.
    const bool divided = m_items.size() > 2 && perRow >= 3;
    // At width 376 inner is 364. Tiles 60 wide fit six to a row (360), but 360 + 13 is too much,
    // so the first row takes five. Tiles 56 wide need 336 + 13 = 349 and keep all six.
    const int firstRow = divided && perRow * cell + kDividerRoom > inner ? perRow - 1 : perRow;
    const int used = std::min<int>(perRow, int(m_items.size())) * cell;
    // Centres the tiles when they do not fill a row: three tiles 60 wide at width 376 leave (364 -
    // 180 - 13) / 2 = 85, so x starts at 91. Later rows begin at the same x and are not centred on
    // their own.
    const int start = kSide + std::max(0, (inner - used - (divided ? kDividerRoom : 0)) / 2);
    int row = 0;
    int column = 0;
    int x = start;
    for (int i = 0; i < m_items.size(); ++i) {
        const int limit = row == 0 ? firstRow : perRow;
        if (column == limit) {
            ++row;
            column = 0;
            x = start;
        }
        const int y = kEdge + row * (tile + kRowGap);
        if (move) {
            QWidget* item = m_items.at(i);
            // Mirrored for right-to-left: at width 376 a tile 60 wide with x = 6 goes to 310,
            // which leaves the same 6 pixels on the right.
            item->move(isRightToLeft() ? width - x - cell : x, y);
        }
        x += cell;
        ++column;
        // The divider follows the second tile. Since it needs perRow of at least 3, the first row
        // holds at least two tiles, so this point is always in row 0.
        if (i == 1 && divided) {
            if (move) {
                const int dx = x + kDividerRoom / 2;
                m_divider->move(isRightToLeft() ? width - dx - 1 : dx,
                                y + (tile - m_divider->height()) / 2);
            }
            x += kDividerRoom;
        }
    }
    return row + 1;
}

int AnimatedReactionPicker::heightForWidth(int width) const {
    const int rows = placeTiles(width, false);
    const int tile = ShimmeringReactionItem::kTile;
    // Gaps lie only between rows: two rows of 50-pixel tiles would need 16 + 100 + 8 = 124. The
    // max() keeps the gap at zero when there are no tiles.
    return 2 * kEdge + rows * tile + std::max(0, rows - 1) * kRowGap;
}

QSize AnimatedReactionPicker::sizeHint() const {
    const int width = 376;
    return {width, heightForWidth(width)};
}

void AnimatedReactionPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTiles(width(), true);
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
    // The point arrives in global coordinates, while the placement is worked out inside the
    // window.
    const QPoint local = window->mapFromGlobal(position);
    const auto placement = PostCardRules::pickerPlacement(local, window->width());
    if (!placement)
        co_return std::nullopt;
    auto* picker = new AnimatedReactionPicker(PostCardRules::pickerReactions());
    // The height of 96 is provisional; panelGeometry() replaces it with the one the picker
    // reports.
    auto* route = new ReactionPickerRoute(
        picker, QRect(placement->left, placement->top, placement->width, 96));
    const auto chosen = co_await awaitReactionChoice(route, picker, context);
    co_return chosen;
}

} // namespace halvio
