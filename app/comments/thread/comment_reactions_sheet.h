#pragma once

#include "app/comments/comment_reaction_list.h"
#include "app/reactions/reaction_type.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

class CommentsApi;

// Who reacted to one comment, grouped by kind: a title with the total and one row per kind
// with its picture, title, count and the people. Reads once when built; it does not follow
// later changes.
class CommentReactionsSheet : public QWidget {
    Q_OBJECT

public:
    CommentReactionsSheet(CommentsApi& api, QString commentId, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    // The sheet's own word for a kind ("إعجاب", … "تفاعل" for the rest).
    static QString _reactionTitle(ReactionType type);

private:
    QCoro::Task<> load();
    void show_(const CommentReactionList& list);

    CommentsApi& m_api;
    QString m_commentId;
    QVBoxLayout* m_column = nullptr;
    bool m_loading = true;
};

} // namespace halvio
