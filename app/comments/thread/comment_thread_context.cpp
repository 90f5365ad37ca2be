/*
 * Wires the comment views to the application's real services in one context shared by the whole
 * process. currentUserId, openProfile and expandedReplies are not set here and keep their empty
 * defaults.
 */
#include "app/comments/thread/comment_thread_context.h"

#include "app/accounts/accounts_api.h"
#include "app/comments/comments_api.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/post_card/post_card_context.h"
#include "app/social_graph/social_graph_api.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace halvio {

CommentThreadContext& CommentThreadContext::processDefault() {
    // Built on first use and kept for the process, like the facade it sits on.
    static CommentThreadContext* context = [] {
        auto* made = new CommentThreadContext;
        made->comments = new CommentsApi(SupabaseService::instance().client());
        // Captures nothing on purpose: a coroutine does not keep its lambda's captures alive,
        // while the by-value userId is stored in its frame.
        made->blockUser = [](QString userId) -> QCoro::Task<> {
            co_await SocialGraphApi::instance().blockUser(userId);
        };
        // Looks only in the memory cache; the local `cache` keeps the found iterator valid until
        // the row is converted.
        made->cachedProfile = [](QString userId) -> std::optional<QJsonObject> {
            const auto cache = AccountsApi::instance().profileCache().value();
            const auto found = cache.constFind(userId);
            if (found == cache.constEnd())
                return std::nullopt;
            return found->toMap();
        };
        made->storageUrl = QUrl(AppConfig::instance().backend.url + u"/storage/v1"_s);
        made->openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
        made->downloadFile = PostCardContext::processDefault().downloadFile;
        return made;
    }();
    return *context;
}

} // namespace halvio
