#include "app/home/cross_area_hooks.h"

#include "app/comments/controls/comment_permission_sheet.h"
#include "app/comments/thread/comment_thread_links.h"
#include "app/composer/composer_services.h"
#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "app/home/home_logging.h"
#include "app/media/backend_chat_directory.h"
#include "app/post_actions/post_action_menu.h"
#include "app/post_views/article/article_post_page.h"
#include "app/profiles/card/badges_sheet.h"
#include "app/profiles/card/local_awards_store.h"
#include "app/profiles/identity/identity_openers.h"
#include "app/profiles/manage/profile_manage_screens.h"
#include "app/profiles/profiles_api.h"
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

// The badges sheet of any user: the level from the profile and the posts the reader may see,
// the medals kept on this device. A failed read shows the sheet with what was read.
QCoro::Task<> openUserBadges(QWidget* context, QString userId, QString name) {
    QPointer<QWidget> from{context};
    ProfileViewState state;
    state.userId = userId;
    state.userName = name;
    try {
        ProfilesApi& profiles = ProfilesApi::instance();
        const std::optional<UserProfile> profile = co_await profiles.fetchProfile(userId);
        if (profile)
            state.profile = profile->toMap();
        const QList<Post> posts = co_await profiles.fetchPostsByUserIncludeSpaces(userId);
        state.postsCount = int(posts.size());
        for (const Post& post : posts)
            state.postsViews += post.viewsCount;
    } catch (const std::exception& e) {
        qCDebug(lcHome) << "badges of a user not read:" << ErrorUtils::errorText(e);
    }
    if (!from)
        co_return;
    const QStringList medals = LocalAwardsStore::grantedMedalKeys(userId);
    spawn(BadgesSheet::show(from, state, medals, &LocalAwardsStore::grantedMedalKeys),
          u"user badges"_s);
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
    IdentityOpeners::instance().showUserBadgesPopup = [](QWidget* from, const QString& userId,
                                                         const QString& name) {
        spawn(openUserBadges(from, userId, name), u"user badges"_s);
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
