#pragma once

#include "app/reactions/reaction_type.h"

#include <QCoroTask>
#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace halvio {

// The post card's floating strip of reactions: items come in one after another (120 ms each,
// 25 ms apart), the strip scrolls sideways with edge fades and a small draggable bar, and a tap
// on an item reports its kind.
class AnimatedReactionPicker : public QWidget {
    Q_OBJECT

public:
    explicit AnimatedReactionPicker(QList<ReactionType> reactions, QWidget* parent = nullptr);
    ~AnimatedReactionPicker() override;

    const QList<ReactionType>& reactions() const { return m_reactions; }
    // The item of a kind (object name "reaction_<kind>"), or null.
    QWidget* itemFor(ReactionType kind) const;
    // Builds the tile of `kind` at `place` of the row (a ShimmeringReactionItem).
    QWidget* _buildShimmeringReaction(ReactionType kind, int place);
    // How many item entrances have started.
    int startedItems() const { return m_started; }
    bool showsLeftFade() const { return m_showLeftFade; }
    bool showsRightFade() const { return m_showRightFade; }
    int scrollOffset() const;
    void setScrollOffset(int offset);
    // The bar's thumb: x and width inside the bar.
    QPair<int, int> thumbGeometry() const;

    // Opens the picker near `position` (global) over the window of `context`: the chosen kind,
    // or none when the reader tapped outside or there is no room for it.
    static QCoro::Task<std::optional<ReactionType>> openAt(QWidget* context, QPoint position);

Q_SIGNALS:
    void selected(halvio::ReactionType kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startNext();
    void scrollChanged();

    QList<ReactionType> m_reactions;
    QList<QWidget*> m_items;
    QList<QVariantAnimation*> m_entrances;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    QWidget* m_bar = nullptr;
    QWidget* m_leftFade = nullptr;
    QWidget* m_rightFade = nullptr;
    int m_started = 0;
    bool m_showLeftFade = false;
    bool m_showRightFade = false;
    int m_dragX = -1;
};

} // namespace halvio
