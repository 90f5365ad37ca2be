#pragma once

#include "app/reactions/reaction_type.h"

#include <QColor>
#include <QWidget>

namespace halvio {

class ScaleEffect;

// One tile of the post card's reaction strip: the kind's looping animation (or its still) on a
// rounded tile, with a white shine that sweeps diagonally as the tile comes in. The item keeps
// no state of its own beyond the strip's values; the strip scales and slides it, and a tap on
// the tile (not on the side margins) reports the kind.
class ShimmeringReactionItem : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTile = 64;
    static constexpr int kMargin = 2; // left and right only

    ShimmeringReactionItem(ReactionType kind, int place, QWidget* parent = nullptr);

    ReactionType kind() const { return m_kind; }
    int place() const { return m_place; }
    // The shine's progress, 0..1; only the shine is drawn again.
    void setShimmer(qreal v);
    qreal shimmer() const { return m_shimmer; }
    // The strip's entrance: scale about the centre and a drop of `slide` item heights.
    void setEntrance(qreal scale, qreal slide);
    // The picture: the animation, the SVG still or the plain image.
    QWidget* picture() const { return m_picture; }
    QWidget* tile() const { return m_tile; }

    // The tile's flat fill (places 0 and 1), invalid for the gradient fill of other places.
    static QColor flatFill(int place);
    // The white shine's opacity at (x, y) of the tile for progress v, 0..1.
    static qreal shineOpacity(qreal x, qreal y, qreal v);

Q_SIGNALS:
    void selected(halvio::ReactionType kind);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool onTile(const QPoint& point) const;

    ReactionType m_kind;
    int m_place;
    qreal m_shimmer = 0;
    QWidget* m_tile;
    QWidget* m_picture;
    QWidget* m_shine;
    ScaleEffect* m_effect;
    bool m_pressed = false;
};

} // namespace halvio
