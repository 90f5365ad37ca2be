/*
 * Builds the chats page and the archived chats page from the shared services, and wires their
 * callbacks to the screens they open. Each factory copies what it needs into the page's Options,
 * creates the page and ties the services to it through keepAliveWith(). Callbacks that open a
 * conversation or a group hold only a weak pointer and lock it when called, so they do nothing
 * once the services are gone.
 */
#include "app/chats_list/chats_list_screens.h"

#include "app/chats/chat.h"
#include "app/chats/chat_screens.h"
#include "app/chats/chats_api.h"
#include "app/chats_list/archived_chats_page.h"
#include "app/chats_list/chats_list_services.h"
#include "app/chats_list/modern_chats_page.h"
#include "app/core/screen_opener.h"
#include "app/core/session_services.h"
#include "app/groups/chat_group.h"
#include "app/groups/group_create_page.h"
#include "app/groups/group_discover_page.h"
#include "app/groups/group_screens.h"
#include "app/notifications/system_messages_page.h"
#include "app/notifications/system_messages_service.h"
#include "app/presence/presence_api.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page_result.h"
#include "platform/ui/spawn.h"

#include <QDesktopServices>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

using Weak = std::weak_ptr<ChatsListServices>;

// Opens the conversation of `chat` over `from` while the services live.
void openChat(const Weak& weak, QWidget* from, const Chat& chat) {
    // The aliasing constructor makes a pointer to the conversation part that shares ownership of
    // the whole ChatsListServices, so the pushed page keeps all of it alive and not just that
    // part.
    if (const std::shared_ptr<ChatsListServices> s = weak.lock())
        Navigator::of(from).push(chatPage(std::shared_ptr<ChatServices>(s, s->conversation),
                                          chat.id, chat.otherUserId, chat.name, chat.avatarUrl));
}

void openGroup(const Weak& weak, QWidget* from, const ChatGroup& group) {
    // Works like openChat(): the pointer to the group part owns the whole services object.
    if (const std::shared_ptr<ChatsListServices> s = weak.lock())
        Navigator::of(from).push(groupChatPage(std::shared_ptr<GroupServices>(s, s->group), group));
}

// The groups tab's create and discover screens.
void addGroupScreens(ModernChatsPage::Options& o, const Weak& weak, GroupService* groups,
                     media::MediaPicker* picker) {
    // The lambda is a coroutine, and its captures live in the closure, not in the coroutine's
    // frame. They are read only before the wait; afterwards only the local result is used.
    o.createGroup = [groups, picker](QWidget* from) -> QCoro::Task<std::optional<ChatGroup>> {
        GroupCreatePage::Options options{groups, picker};
        const PageResult result = Navigator::of(from).push(new GroupCreatePage(options));
        const QVariant made = co_await result;
        // A page closed with no group as its result gives a value that does not convert, which
        // becomes nullopt.
        if (!made.canConvert<ChatGroup>())
            co_return std::nullopt;
        co_return made.value<ChatGroup>();
    };
    o.discoverGroups = [weak, groups](QWidget* from) {
        GroupDiscoverPage::Options options;
        options.service = groups;
        // The group is pushed over the widget the discover page passes in, not over the one that
        // opened that page.
        options.openGroup = [weak](QWidget* at, const ChatGroup& group) {
            openGroup(weak, at, group);
        };
        Navigator::of(from).push(new GroupDiscoverPage(options));
    };
}

} // namespace

QWidget* modernChatsPage(std::shared_ptr<ChatsListServices> services) {
    // Taken before services is moved away at the end; the callbacks below copy this weak pointer,
    // so they do not prolong the life of the services themselves.
    const Weak weak = services;
    const ChatsListServices& s = *services;
    ModernChatsPage::Options o;
    o.api = s.api;
    o.groups = s.groups;
    o.hiddenChatIds = s.hiddenChatIds;
    o.presence = s.presence;
    // startPresence and, below, blockUser are set only when their service exists; otherwise the
    // option keeps its default.
    if (PresenceApi* pings = s.pings)
        o.startPresence = [pings] {
            // Presence is set up first, and only then is the update spawned, without waiting for
            // it to finish.
            pings->initPresence();
            spawn(pings->updateUserPresence(), u"presence"_s);
        };
    if (SocialGraphApi* social = s.social)
        o.blockUser = [social](QString userId) { return social->blockUser(userId); };
    ChatsApi* chats = s.chats;
    o.loadPinnedMuted = [chats] { return chats->loadPinnedMuted(); };
    SystemMessagesService* system = s.system;
    o.unreadSystemMessages = [system] { return system->getUnreadMessagesCount(); };
    // openVideo is copied into the callback, so it does not refer back to the local reference s,
    // which ends with this function.
    o.openSystemMessages = [system, openVideo = s.openVideo](QWidget* from) {
        SystemMessagesPage::Options options;
        options.service = system;
        options.openVideo = openVideo;
        Navigator::of(from).push(new SystemMessagesPage(options));
    };
    o.openChat = [weak](QWidget* from, const Chat& chat) { openChat(weak, from, chat); };
    o.openProfile = [](QWidget* from, QString userId, QString name) {
        ScreenOpener::of(from).openProfile(from, userId, name);
    };
    o.openGroup = [weak](QWidget* from, const ChatGroup& group) { openGroup(weak, from, group); };
    addGroupScreens(o, weak, s.groups, s.picker);
    o.openLink = [](QUrl url) { QDesktopServices::openUrl(url); };
    auto* page = new ModernChatsPage(std::move(o));
    // The move comes last, because everything above reads from the services.
    return keepAliveWith(page, std::move(services));
}

// Needs far fewer options than the chats page. It gets the same hiddenChatIds notifier, so a chat
// restored there leaves the set that the chats page was given.
QWidget* archivedChatsPage(std::shared_ptr<ChatsListServices> services) {
    const Weak weak = services;
    ArchivedChatsPage::Options o;
    o.api = services->api;
    o.hiddenChatIds = services->hiddenChatIds;
    o.openChat = [weak](QWidget* from, const Chat& chat) { openChat(weak, from, chat); };
    auto* page = new ArchivedChatsPage(std::move(o));
    return keepAliveWith(page, std::move(services));
}

} // namespace halvio
