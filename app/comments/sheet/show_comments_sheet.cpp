/*
 * Creates the comments sheet for a post and hands it to the bottom sheet helper, whose result goes
 * straight back to the caller.
 */
#include "app/comments/sheet/show_comments_sheet.h"

#include "platform/ui/bottom_sheet.h"

namespace halvio {

PageResult showCommentsSheet(QWidget* context, const Post& post,
                             std::function<void()> onCommentAdded,
                             std::function<void(QString)> onCommentDeleted,
                             CommentsSheet::Options options) {
    // The callbacks and options are this function's own copies, so they are moved on and must not
    // be used below.
    auto* sheet = new CommentsSheet(post, std::move(onCommentAdded), std::move(onCommentDeleted),
                                    std::move(options));
    BottomSheetOptions sheetOptions;
    sheetOptions.heightFraction = 0.9;
    return showBottomSheet(context, sheet, sheetOptions);
}

} // namespace halvio
