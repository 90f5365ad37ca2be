/*
 * Creates the statistics and action rows of a card, passes their signals on as its own, and keeps
 * them in step with the post. A listener connects once to this object, however many rows are made.
 * The rows belong to the parents they are built on, so the lists here only watch them, and show()
 * brings the surviving ones up to date.
 */
#include "app/post_card/post_reaction_rows.h"

#include "app/post_card/post_action_row.h"
#include "app/post_card/post_stats_row.h"

namespace halvio {

PostReactionRows::PostReactionRows(QObject* parent)
    : QObject(parent) {}

PostStatsRow* PostReactionRows::addStats(const Post& post, QWidget* parent) {
    auto* row = new PostStatsRow(post, parent);
    connect(row, &PostStatsRow::reactionDetailsRequested, this,
            &PostReactionRows::reactionDetailsRequested);
    // Kept as a guarded pointer, which turns null by itself when the row is deleted along with its
    // parent.
    m_stats.append(row);
    return row;
}

PostActionRow* PostReactionRows::addActions(ReactionType reaction, QWidget* parent) {
    auto* row = new PostActionRow(reaction, parent);
    // Signal to signal: the row's arguments pass through unchanged and no state is kept here.
    connect(row, &PostActionRow::reactTapped, this, &PostReactionRows::reactTapped);
    connect(row, &PostActionRow::reactLongPressed, this, &PostReactionRows::reactLongPressed);
    connect(row, &PostActionRow::commentTapped, this, &PostReactionRows::commentTapped);
    connect(row, &PostActionRow::shareTapped, this, &PostReactionRows::shareTapped);
    connect(row, &PostActionRow::viewsTapped, this, &PostReactionRows::viewsTapped);
    m_actions.append(row);
    return row;
}

void PostReactionRows::show(const Post& post) {
    // Rows deleted since the last call are dropped first, because the loops below use each pointer
    // without a check.
    m_stats.removeIf([](const QPointer<PostStatsRow>& row) { return !row; });
    m_actions.removeIf([](const QPointer<PostActionRow>& row) { return !row; });
    // The const view keeps the loop from detaching, and so copying, the implicitly shared list.
    for (const QPointer<PostStatsRow>& row : std::as_const(m_stats))
        row->setPost(post);
    for (const QPointer<PostActionRow>& row : std::as_const(m_actions))
        row->setReaction(post.currentUserReaction);
}

} // namespace halvio
