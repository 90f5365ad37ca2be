#include "app/home/cross_area_hooks.h"

#include "app/comments/controls/comment_permission_sheet.h"
#include "app/comments/thread/comment_thread_links.h"
#include "app/composer/composer_services.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "app/media/backend_chat_directory.h"
#include "app/post_actions/post_action_menu.h"
#include "app/post_views/article/article_post_page.h"
#include "app/profiles/identity/identity_openers.h"
#include "app/profiles/manage/profile_manage_screens.h"
#include "platform/ui/spawn.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QCoro::Task<bool> openArticleEditorFrom(QWidget* context) {
    const PageResult result = ArticlePostPage::open(context);
    const QVariant answer = co_await result;
    co_return answer.toBool();
}

} // namespace

void installCrossAreaHooks() {
    PostActionMenu::services().commentPermissionSheet = [](QWidget* context, QString permission,
                                                           QString postId,
                                                           std::function<void(QString)> onChanged) {
        const std::function<void(const QString&)> changed = [onChanged](const QString& v) {
            if (onChanged)
                onChanged(v);
        };
        spawn(showCommentPermissionSheet(context, permission, changed, postId),
              u"comment permission sheet"_s);
    };
    ComposerServices::processDefault().openArticleEditor = openArticleEditorFrom;
    // The full-screen pictures send into the reader's direct chats.
    static BackendChatDirectory chats(SupabaseService::instance().client());
    ChatDirectory::setCurrent(&chats);
    // Comment taps: the author's profile and badges, and the person a mention names.
    CommentThreadLinks& commentLinks = CommentThreadLinks::instance();
    commentLinks.openProfile = [](QWidget* from, const QString& userId) {
        if (const auto& open = ProfileManageScreens::instance().openProfile)
            open(from, userId);
    };
    commentLinks.showBadges = [](QWidget* from, const QString& userId, const QString& name) {
        if (const auto& open = IdentityOpeners::instance().showUserBadgesPopup)
            open(from, userId, name);
    };
    commentLinks.openMention = [](QWidget* from, const QString& handle) {
        pushRoute(from, Route::Username, {{u"username"_s, handle}});
    };
}

} // namespace halvio
