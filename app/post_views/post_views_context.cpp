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

namespace {

struct PostViewsOwned {
    std::shared_ptr<PostCardContext> cards;
    std::unique_ptr<CommentThreadContext> thread;
    std::unique_ptr<CommentsApi> comments;
    std::unique_ptr<MediaApi> media;
};

// The relation the backend's comment policy asks for: an accepted follow of the author.
QCoro::Task<bool> postViewsFollowsAuthor(supabase::SupabaseClient& client, QString authorId) {
    const auto session = client.auth().currentSession();
    if (!session)
        co_return false;
    const supabase::PostgrestFilterBuilder query = client.from(u"follows"_s)
                                                       .select(u"id"_s)
                                                       .eq(u"follower_id"_s, session->user.id)
                                                       .eq(u"following_id"_s, authorId)
                                                       .eq(u"status"_s, u"accepted"_s)
                                                       .limit(1);
    const auto answer = co_await query.execute();
    co_return answer.data.isArray() && !answer.data.toArray().isEmpty();
}

} // namespace

QWidget* PostViewsContext::commentWidget(const Comment& comment,
                                         const CommentHandlers& handlers) const {
    CommentThreadCallbacks callbacks;
    callbacks.onReply = handlers.reply;
    callbacks.onReactionChanged = handlers.react;
    callbacks.onDelete = handlers.deleted;
    callbacks.onRestore = handlers.restored;
    callbacks.onEdit = handlers.edited;
    CommentThreadContext* shared = thread ? thread : &CommentThreadContext::processDefault();
    return new HierarchicalCommentWidget(comment, callbacks, handlers.isTopLevel, shared);
}

PostViewsContext& PostViewsContext::processDefault() {
    static PostViewsContext* context = [] {
        auto* made = new PostViewsContext;
        SupabaseService& service = SupabaseService::instance();
        made->cards = &PostCardContext::processDefault();
        made->thread = &CommentThreadContext::processDefault();
        made->comments = new CommentsApi(service.client());
        made->media = new MediaApi(service.client());
        made->canCommentOnAnyPost = [](QString authorId) {
            return FollowRequestService::instance().canCommentOnAnyPost(std::move(authorId));
        };
        made->playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
        return made;
    }();
    return *context;
}

std::shared_ptr<PostViewsContext> PostViewsContext::forClient(supabase::SupabaseClient& client) {
    auto owned = std::make_shared<PostViewsOwned>();
    owned->cards = PostCardContext::forClient(client);
    owned->comments = std::make_unique<CommentsApi>(client);
    owned->media = std::make_unique<MediaApi>(client);
    auto* context = new PostViewsContext;
    context->cards = owned->cards.get();
    context->comments = owned->comments.get();
    context->media = owned->media.get();
    owned->thread = std::make_unique<CommentThreadContext>();
    owned->thread->comments = owned->comments.get();
    owned->thread->downloadFile = owned->cards->downloadFile;
    context->thread = owned->thread.get();
    supabase::SupabaseClient* raw = &client;
    context->canCommentOnAnyPost = [raw](QString authorId) {
        return postViewsFollowsAuthor(*raw, std::move(authorId));
    };
    return std::shared_ptr<PostViewsContext>(context, [owned](PostViewsContext* c) { delete c; });
}

} // namespace halvio
