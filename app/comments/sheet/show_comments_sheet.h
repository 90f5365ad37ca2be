#pragma once

#include "app/comments/sheet/comments_sheet.h"
#include "platform/ui/page_result.h"

#include <functional>

class QWidget;

namespace halvio {

class Post;

// Opens the comments of `post` in a bottom sheet of 90 % of the window's height over the
// window of `context`. `onCommentAdded` runs after a comment written there was stored,
// `onCommentDeleted` with the id of a comment removed there. Completes when the sheet closes.
PageResult showCommentsSheet(QWidget* context, const Post& post,
                             std::function<void()> onCommentAdded,
                             std::function<void(QString)> onCommentDeleted,
                             CommentsSheet::Options options);

} // namespace halvio
