#pragma once

#include "app/reactions/reaction_type.h"

#include <QCoroTask>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace halvio {

// The post card's floating panel of reactions: items come in one after another (120 ms each,
// 25 ms apart) and wrap into rows as wide as the panel, so every kind shows without scrolling;
// a tap on an item reports its kind.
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
    // The divider between the two plain verdicts and the feelings.
    QWidget* divider() const { return m_divider; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Opens the picker near `position` (global) over the window of `context`: the chosen kind,
    // or none when the reader tapped outside or there is no room for it.
    static QCoro::Task<std::optional<ReactionType>> openAt(QWidget* context, QPoint position);

Q_SIGNALS:
    void selected(halvio::ReactionType kind);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startNext();
    // Places the tiles in rows for `width`; the rows it takes.
    int placeTiles(int width, bool move) const;

    QList<ReactionType> m_reactions;
    QList<QWidget*> m_items;
    QList<QVariantAnimation*> m_entrances;
    QWidget* m_divider = nullptr;
    int m_started = 0;
};

} // namespace halvio
