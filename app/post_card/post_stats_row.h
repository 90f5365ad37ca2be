#pragma once

#include "app/posts/post.h"

#include <QWidget>

class QHBoxLayout;

namespace halvio {

// The line between a post's body and its actions: up to three overlapping reaction icons with
// the total, which opens the reaction details, and the comment, share, copy and view counters.
class PostStatsRow : public QWidget {
    Q_OBJECT

public:
    explicit PostStatsRow(const Post& post, QWidget* parent = nullptr);

    void setPost(const Post& post);
    // The kinds drawn, highest count first, and the total shown.
    const QList<ReactionType>& shownKinds() const { return m_kinds; }
    QString totalText() const { return m_total; }
    // Width of the box of circles (18, 30, 42; 0 without reactions).
    int circlesWidth() const { return m_circlesWidth; }

Q_SIGNALS:
    void reactionDetailsRequested();

private:
    void rebuild();

    Post m_post;
    QHBoxLayout* m_row;
    QList<ReactionType> m_kinds;
    QString m_total;
    int m_circlesWidth = 0;
};

} // namespace halvio
