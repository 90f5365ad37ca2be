// The chats tab, the archived chats and the group screens, built on the composition root.
#include "app/chats/chat.h"
#include "app/chats/chats_api.h"
#include "app/chats_list/archived_chats_page.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/modern_chats_page.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/groups/chat_group.h"
#include "app/groups/group_chat_page.h"
#include "app/groups/group_create_page.h"
#include "app/groups/group_discover_page.h"
#include "app/groups/group_join_requests_page.h"
#include "app/groups/group_members_page.h"
#include "app/groups/group_service.h"
#include "app/groups/group_settings_page.h"
#include "app/home/app_services.h"
#include "app/notifications/system_messages_page.h"
#include "app/notifications/system_messages_service.h"
#include "app/presence/presence_api.h"
#include "app/presence/presence_service.h"
#include "app/social_graph/social_graph_api.h"
#include "app/videos/simple_video_player_page.h"
#include "platform/media/media_picker.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page_result.h"
#include "platform/ui/spawn.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Pushes `build(root)` over `from` while the root lives.
void pushOnRoot(const std::weak_ptr<AppServices>& weak, QWidget* from,
                const std::function<QWidget*(AppServices&)>& build) {
    if (const std::shared_ptr<AppServices> root = weak.lock())
        Navigator::of(from).push(build(*root));
}

} // namespace

QWidget* AppServices::modernChatsPage() {
    const std::weak_ptr<AppServices> weak = weak_from_this();
    ModernChatsPage::Options o;
    o.api = m_chatsList.get();
    o.groups = m_groups.get();
    SupabaseService* facade = m_options.facade;
    if (facade) {
        o.hiddenChatIds = &facade->hiddenChatIdsNotifier;
        o.presence = m_presence.get();
        o.startPresence = [pings = m_presenceApi.get()] {
            pings->initPresence();
            spawn(pings->updateUserPresence(), u"presence"_s);
        };
        o.blockUser = [social = m_socialGraph.get()](QString userId) {
            return social->blockUser(userId);
        };
    }
    ChatsApi* chats = m_chatsApi.get();
    o.loadPinnedMuted = [chats] { return chats->loadPinnedMuted(); };
    SystemMessagesService* system = m_systemMessages.get();
    o.unreadSystemMessages = [system] { return system->getUnreadMessagesCount(); };
    o.openSystemMessages = [system](QWidget* from) {
        SystemMessagesPage::Options options;
        options.service = system;
        options.openVideo = [](QWidget* at, QString url) { SimpleVideoPlayerPage::open(at, url); };
        Navigator::of(from).push(new SystemMessagesPage(options));
    };
    o.openChat = [weak](QWidget* from, const Chat& chat) {
        pushOnRoot(weak, from, [chat](AppServices& r) {
            return r.chatPage(chat.id, chat.otherUserId, chat.name, chat.avatarUrl);
        });
    };
    o.openProfile = [](QWidget* from, QString userId, QString name) {
        ScreenOpener::of(from).openProfile(from, userId, name);
    };
    o.openGroup = [weak](QWidget* from, const ChatGroup& group) {
        pushOnRoot(weak, from, [group](AppServices& r) { return r.groupChatPage(group); });
    };
    GroupService* groups = m_groups.get();
    media::MediaPicker* picker = m_picker.get();
    o.createGroup = [groups, picker](QWidget* from) -> QCoro::Task<std::optional<ChatGroup>> {
        GroupCreatePage::Options options{groups, picker};
        const PageResult result = Navigator::of(from).push(new GroupCreatePage(options));
        const QVariant made = co_await result;
        if (!made.canConvert<ChatGroup>())
            co_return std::nullopt;
        co_return made.value<ChatGroup>();
    };
    o.discoverGroups = [weak, groups](QWidget* from) {
        GroupDiscoverPage::Options options;
        options.service = groups;
        options.openGroup = [weak](QWidget* at, const ChatGroup& group) {
            pushOnRoot(weak, at, [group](AppServices& r) { return r.groupChatPage(group); });
        };
        Navigator::of(from).push(new GroupDiscoverPage(options));
    };
    o.openLink = [](QUrl url) { QDesktopServices::openUrl(url); };
    return keepAliveWith(new ModernChatsPage(std::move(o)));
}

QWidget* AppServices::archivedChatsPage() {
    const std::weak_ptr<AppServices> weak = weak_from_this();
    ArchivedChatsPage::Options o;
    o.api = m_chatsList.get();
    if (m_options.facade)
        o.hiddenChatIds = &m_options.facade->hiddenChatIdsNotifier;
    o.openChat = [weak](QWidget* from, const Chat& chat) {
        pushOnRoot(weak, from, [chat](AppServices& r) {
            return r.chatPage(chat.id, chat.otherUserId, chat.name, chat.avatarUrl);
        });
    };
    return keepAliveWith(new ArchivedChatsPage(std::move(o)));
}

QWidget* AppServices::groupChatPage(const ChatGroup& group) {
    GroupChatPage::Options o;
    o.service = m_groups.get();
    o.picker = m_picker.get();
    o.recorder = m_recorder.get();
    o.pickSticker = [](QWidget* host) { return stickers::GiphyStickers::pickStickerUrl(host); };
    GroupService* groups = m_groups.get();
    o.openMembers = [groups](QWidget* from, const ChatGroup& g) {
        Navigator::of(from).push(new GroupMembersPage(g, {groups}));
    };
    const auto openRequests = [groups](QWidget* from, const QString& groupId) {
        Navigator::of(from).push(new GroupJoinRequestsPage(groupId, {groups}));
    };
    o.openJoinRequests = openRequests;
    media::MediaPicker* picker = m_picker.get();
    o.openSettings = [groups, picker, openRequests](QWidget* from,
                                                    const ChatGroup& g) -> QCoro::Task<QVariant> {
        GroupSettingsPage::Options options;
        options.service = groups;
        options.picker = picker;
        options.openJoinRequests = openRequests;
        options.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
        const PageResult result = Navigator::of(from).push(new GroupSettingsPage(g, options));
        const QVariant answer = co_await result;
        co_return answer;
    };
    o.openSavedFile = [](QString path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return keepAliveWith(new GroupChatPage(group, std::move(o)));
}

} // namespace halvio
