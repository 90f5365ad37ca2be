/*
 * Draws one reaction as three stacked child widgets, tile, picture and shine, and turns a press
 * and release on the tile into selected(). The motion is driven from outside: setShimmer() stores
 * the progress that the shine reads when it paints, and setEntrance() hands scale and offset to
 * the graphics effect over the whole item. The children let mouse events through, so the item
 * itself receives them and tests the point against the rounded tile.
 */
#include "app/post_card/shimmering_reaction_item.h"

#include "app/reactions/reaction_visuals.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/scale_effect.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kShimmerPadding = 6;
constexpr qreal kTileRadius = 16;
constexpr qreal kShineRadius = 20;

// The tile under the picture: fill and shadow.
class ShimmeringTile : public QWidget {
public:
    ShimmeringTile(int place, QWidget* parent)
        : QWidget(parent)
        , m_place(place) {
        setFixedSize(ShimmeringReactionItem::kTile, ShimmeringReactionItem::kTile);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF box(0, 0, width(), height());
        // Black at 10 %, 2 px down, blurred over 4 px (what of it fits the item), kept from
        // showing through the translucent fill.
        QPainterPath outside;
        outside.addRect(QRectF(rect()).adjusted(-8, -8, 8, 8));
        QPainterPath tileShape;
        tileShape.addRoundedRect(box, kTileRadius, kTileRadius);
        painter.setClipPath(outside.subtracted(tileShape));
        // Four rounded rectangles, drawn from the widest in, build up the blur. Their alphas use
        // the weights 1, 2, 3 and 4 out of 10, which together come to about the 10 %: i = 4
        // reaches 2 px out with alpha 2, i = 1 reaches 0.5 px out with alpha 10.
        for (int i = 4; i > 0; --i) {
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.1 * (5 - i) / 10.0)));
            painter.drawRoundedRect(
                box.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0),
                kTileRadius + i / 2.0, kTileRadius + i / 2.0);
        }
        const QColor flat = ShimmeringReactionItem::flatFill(m_place);
        if (flat.isValid()) {
            painter.setBrush(flat);
        } else {
            QLinearGradient fill(box.topLeft(), box.bottomRight());
            fill.setColorAt(0, QColor(255, 255, 255, int(255 * 0.9)));
            fill.setColorAt(1, QColor(255, 255, 255, int(255 * 0.6)));
            painter.setBrush(fill);
        }
        // The shadow's clip leaves out the tile's own shape, so the fill would not appear with it
        // still on.
        painter.setClipping(false);
        painter.drawRoundedRect(box, kTileRadius, kTileRadius);
    }

private:
    int m_place;
};

// The shine over the whole tile, drawn from the item's shimmer value alone.
class ShimmeringShine : public QWidget {
public:
    explicit ShimmeringShine(const ShimmeringReactionItem* item, QWidget* parent)
        : QWidget(parent)
        , m_item(item) {
        setFixedSize(ShimmeringReactionItem::kTile, ShimmeringReactionItem::kTile);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const qreal v = m_item->shimmer();
        if (v <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal s = ShimmeringReactionItem::kTile;
        // The gradient line spans one tile in each direction and starts at x = 64 * v, so the
        // brightest band lies where x + y = 64 * (1 + v). At v = 0.5 that is x + y = 96 with
        // opacity 0.35; at v = 1 it has reached the bottom right corner with 0.7.
        QLinearGradient shine(QPointF(s * v, 0), QPointF(s * v + s, s));
        shine.setColorAt(0, QColor(255, 255, 255, 0));
        QColor middle(255, 255, 255);
        middle.setAlphaF(float(0.7 * v));
        shine.setColorAt(0.5, middle);
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        shine.setSpread(QGradient::PadSpread);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, s, s), kShineRadius, kShineRadius);
        painter.fillPath(outline, shine);
    }

private:
    // The item is also this widget's parent, so the pointer stays good as long as the shine
    // exists.
    const ShimmeringReactionItem* m_item;
};

} // namespace

ShimmeringReactionItem::ShimmeringReactionItem(ReactionType kind, int place, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_place(place) {
    setObjectName(u"reaction_"_s + toString(kind));
    setAccessibleName(ReactionVisuals::displayName(kind));
    setToolTip(ReactionVisuals::displayName(kind));
    setFixedSize(kTile + 2 * kMargin, kTile);
    setCursor(Qt::PointingHandCursor);
    m_tile = new ShimmeringTile(place, this);
    m_tile->move(kMargin, 0);
    // Animation when the kind has one, else the still (SVG or plain image); no placeholder.
    const bool animated =
        ReactionVisuals::hasLottie(kind) && !ReactionVisuals::lottiePath(kind).isEmpty();
    auto* picture = new LottieView(
        animated ? ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(kind)) : QString(),
        ReactionVisuals::resourcePath(ReactionVisuals::assetPath(kind)), QSize(44, 44), this);
    picture->setObjectName(u"reactionPicture"_s);
    picture->setLooping(true);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The tile's inner area governs the size.
    picture->setFixedSize(kTile - 2 * kShimmerPadding, kTile - 2 * kShimmerPadding);
    picture->move(kMargin + kShimmerPadding, kShimmerPadding);
    m_picture = picture;
    // Created last, because later siblings are drawn on top: the shine has to pass over the
    // picture as well as the tile.
    m_shine = new ShimmeringShine(this, this);
    m_shine->setObjectName(u"reactionShine"_s);
    m_shine->move(kMargin, 0);
    m_effect = new ScaleEffect(this);
    setGraphicsEffect(m_effect);
}

void ShimmeringReactionItem::setShimmer(qreal v) {
    m_shimmer = std::clamp<qreal>(v, 0, 1);
    m_shine->update();
}

void ShimmeringReactionItem::setEntrance(qreal scale, qreal slide) {
    m_effect->setScale(scale);
    // The slide is a share of the item's height: 0.5 moves the drawing by 32 px. The effect
    // changes only what is drawn, so presses are still tested against the resting place.
    m_effect->setOffsetY(slide * height());
}

QColor ShimmeringReactionItem::flatFill(int place) {
    if (place > 1)
        return {};
    // This constructor ignores the alpha byte of the number, so the transparency has to be set
    // separately.
    QColor grey(0xFF9E9E9E);
    grey.setAlphaF(0.06f);
    return grey;
}

// The band ShimmeringShine paints, written as a formula; the two have to change together. Opacity
// falls evenly to zero one tile away from the band's centre, measured in x + y. At (32, 32) with v
// = 0.5 the distance is 32, half a tile, which gives 0.7 * 0.5 * 0.5 = 0.175. The rounded outline
// is not considered.
qreal ShimmeringReactionItem::shineOpacity(qreal x, qreal y, qreal v) {
    return 0.7 * v * std::max<qreal>(0, 1 - std::abs(x + y - kTile - kTile * v) / kTile);
}

bool ShimmeringReactionItem::onTile(const QPoint& point) const {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(kMargin, 0, kTile, kTile), kTileRadius, kTileRadius);
    return outline.contains(QPointF(point));
}

void ShimmeringReactionItem::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton && onTile(event->position().toPoint());
    if (m_pressed)
        event->accept();
    else
        event->ignore();
}

void ShimmeringReactionItem::mouseReleaseEvent(QMouseEvent* event) {
    const bool chosen = m_pressed && onTile(event->position().toPoint());
    // Cleared before the signal, so nothing of the item is touched after a receiver has run.
    m_pressed = false;
    if (!chosen) {
        event->ignore();
        return;
    }
    event->accept();
    Q_EMIT selected(m_kind);
}

} // namespace halvio
