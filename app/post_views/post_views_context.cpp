/*
 * Builds the threaded view of a comment by translating the screen's handlers into the callbacks
 * that the comment widget takes.
 */
#include "app/post_views/post_views_context.h"

#include "app/comments/comments_api.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/comments/thread/hierarchical_comment_widget.h"
#include "app/core/supabase_service.h"
#include "app/media/media_api.h"
#include "app/post_card/post_card_context.h"
#include "app/post_views/comment_handlers.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/sound_service.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

// The widget is created without a parent, so the caller has to put it into a layout or delete it.
// The context's thread pointer is passed on as it is, and it is null until someone sets it.
QWidget* PostViewsContext::commentWidget(const Comment& comment,
                                         const CommentHandlers& handlers) const {
    CommentThreadCallbacks callbacks;
    callbacks.onReply = handlers.reply;
    callbacks.onReactionChanged = handlers.react;
    callbacks.onDelete = handlers.deleted;
    callbacks.onRestore = handlers.restored;
    callbacks.onEdit = handlers.edited;
    return new HierarchicalCommentWidget(comment, callbacks, handlers.isTopLevel, thread);
}

} // namespace halvio
