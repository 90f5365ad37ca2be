#pragma once

#include "app/comments/comment.h"
#include "app/comments/sheet/comment_row_handlers.h"

#include <QWidget>

namespace halvio {

// Stand-in row of the sheet's list until the threaded comment view is in this area's links:
// one comment with its text or attachment, a like and a reply button, and its replies
// indented below it.
class CommentSheetRow : public QWidget {
    Q_OBJECT
public:
    CommentSheetRow(const Comment& comment, const CommentRowHandlers& handlers,
                    QWidget* parent = nullptr);

    const Comment& comment() const { return m_comment; }

private:
    QWidget* buildAttachment();

    Comment m_comment;
    CommentRowHandlers m_handlers;
};

} // namespace halvio
