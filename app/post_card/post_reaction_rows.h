#pragma once

#include "app/posts/post.h"
#include "app/reactions/reaction_type.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace halvio {

class PostActionRow;
class PostStatsRow;

// Every row that shows one card's counters and the reader's reaction: the card's own and those
// of the full-screen media pages opened from it, while they are there. The rows' taps come out
// as one set of signals, so each action row does what the card's own does.
class PostReactionRows : public QObject {
    Q_OBJECT
public:
    explicit PostReactionRows(QObject* parent = nullptr);

    PostStatsRow* addStats(const Post& post, QWidget* parent);
    PostActionRow* addActions(ReactionType reaction, QWidget* parent);
    // The post's counts and the reader's reaction, on every row still there.
    void show(const Post& post);

Q_SIGNALS:
    void reactTapped();
    void reactLongPressed(QPoint globalPosition);
    void commentTapped();
    void shareTapped();
    void viewsTapped();
    void reactionDetailsRequested();

private:
    QList<QPointer<PostStatsRow>> m_stats;
    QList<QPointer<PostActionRow>> m_actions;
};

} // namespace halvio
