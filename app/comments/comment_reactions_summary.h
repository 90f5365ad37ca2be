#pragma once

#include "app/comments/comment.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace halvio {

// The small row under a comment: its three most frequent reaction kinds as overlapping round
// icons and the total number of reactions. Takes no space when the comment has none; a tap
// anywhere on it runs `onTap` (the views open who reacted).
class CommentReactionsSummary : public QWidget {
    Q_OBJECT
public:
    CommentReactionsSummary(Comment comment, std::function<void()> onTap,
                            QWidget* parent = nullptr);

    const Comment& comment() const { return m_comment; }
    // The kinds shown: counts above zero, largest first (ties in the map's order), at most 3.
    static QList<ReactionType> topKinds(const QMap<ReactionType, int>& counts);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int stripWidth() const;

    Comment m_comment;
    std::function<void()> m_onTap;
    QList<ReactionType> m_kinds;
    QString m_total;
};

} // namespace halvio
