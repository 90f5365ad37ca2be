#pragma once

#include "app/comments/comment.h"
#include "app/post_views/comment_handlers.h"

#include <QWidget>

namespace halvio {

// A plain row for one comment and its replies: author, text, the reader's like and a reply
// button. The post views show it where no threaded comment widget is plugged into their
// context (PostViewsContext::commentWidget).
class CommentItemView : public QWidget {
    Q_OBJECT
public:
    CommentItemView(const Comment& comment, CommentHandlers handlers, QWidget* parent = nullptr);

    const Comment& comment() const { return m_comment; }

private:
    QWidget* buildOwnRow();

    Comment m_comment;
    CommentHandlers m_handlers;
};

} // namespace halvio
