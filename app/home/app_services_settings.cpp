// The screens the settings area opens, built on the composition root.
#include "app/accounts/login_page.h"
#include "app/accounts/register_wizard_page.h"
#include "app/awards/admin_medal_requests_page.h"
#include "app/awards/awards_services.h"
#include "app/chats/chat_settings_page.h"
#include "app/comments/hidden_comments_page.h"
#include "app/home/app_services.h"
#include "app/notifications/admin_system_messages_page.h"
#include "app/notifications/official_updates_admin_page.h"
#include "app/post_actions/hidden_posts_page.h"
#include "app/post_actions/saved_items_page.h"
#include "app/posts/posts_parts.h"
#include "app/profiles/manage/profile_info_page.h"
#include "app/profiles/manage/profile_visitors_page.h"
#include "app/social_graph/blocked_users_page.h"
#include "app/social_graph/sent_requests_page.h"
#include "app/stories/story_archive_page.h"
#include "app/videos/watch_later_page.h"

namespace halvio {

// Gives the settings area its service pointers and one builder for each screen it can open. No
// page is created here: a builder runs when its screen is opened, locks the root, makes the page
// from the root's services and ties the root's lifetime to it. The service pointers have no such
// guard and are valid only while the root lives.
SettingsScreens AppServices::settingsScreens() {
    // A weak pointer lets these builders be stored for long without holding the root. It needs a
    // root owned by a shared pointer, or every builder returns null.
    const std::weak_ptr<AppServices> weak = weak_from_this();
    // Each page keeps the root alive; a root already gone builds nothing ("not available").
    const auto onRoot = [weak](std::function<QWidget*(AppServices&)> build) {
        // The builder moves into the returned closure, which can be called again and makes a new
        // page each time.
        return [weak, build = std::move(build)]() -> QWidget* {
            const std::shared_ptr<AppServices> root = weak.lock();
            // The lock lasts until the return, so the root cannot go away between building the
            // page and tying it to the root.
            return root ? root->keepAliveWith(build(*root)) : nullptr;
        };
    };
    SettingsScreens s;
    s.userSettings = m_settings.get();
    s.security = m_security.get();
    s.api = m_settingsApi.get();
    s.messages = m_supportMessages.get();
    s.accounts = m_accounts.get();
    // The builders capture nothing and take the root as a parameter. Capturing this instead would
    // bypass the lock and could reach a destroyed root.
    s.profileInfo = onRoot([](AppServices& r) { return new ProfileInfoPage(r.profileManage()); });
    s.savedItems = onRoot([](AppServices& r) { return new SavedItemsPage(r.cards()); });
    s.blockedUsers = onRoot([](AppServices& r) { return new BlockedUsersPage(r.socialGraph()); });
    s.profileVisitors =
        onRoot([](AppServices& r) { return new ProfileVisitorsPage(r.profileManage()); });
    s.hiddenPosts = onRoot(
        [](AppServices& r) { return new HiddenPostsPage(r.posts().lists, r.posts().views); });
    s.hiddenComments = onRoot([](AppServices& r) { return new HiddenCommentsPage(r.comments()); });
    s.chatSettings = onRoot([](AppServices& r) {
        // The options are a local filled just before the page is made; the address put in them
        // belongs to the root's service, which the page then keeps alive through the root.
        ChatSettingsPage::Options options;
        options.api = &r.chats();
        return new ChatSettingsPage(options);
    });
    s.sentRequests = onRoot([](AppServices& r) { return new SentRequestsPage(&r.follows()); });
    s.watchLater = onRoot([](AppServices& r) {
        return new WatchLaterPage({.client = &r.client(), .cards = &r.cards()});
    });
    s.adminSystemMessages = onRoot([](AppServices& r) {
        AdminSystemMessagesPage::Options options;
        options.service = &r.systemMessages();
        return new AdminSystemMessagesPage(options);
    });
    s.officialUpdatesAdmin = onRoot([](AppServices& r) {
        OfficialUpdatesAdminPage::Options options;
        options.api = &r.officialUpdates();
        return new OfficialUpdatesAdminPage(options);
    });
    s.storyArchive =
        onRoot([](AppServices& r) { return new StoryArchivePage(r.storiesContext()); });
    // The pointer is dereferenced when the page is opened, so it must be set by then, not yet when
    // this method runs.
    s.adminMedalRequests =
        onRoot([](AppServices& r) { return new AdminMedalRequestsPage(*r.awards().api); });
    s.login = onRoot([](AppServices& r) { return new LoginPage(r.accounts()); });
    s.registerWizard = onRoot([](AppServices& r) { return new RegisterWizardPage(r.accounts()); });
    return s;
}

} // namespace halvio
