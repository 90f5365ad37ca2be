// What the conversations, the group screens and the chats tab are built on, filled on the
// composition root; their areas build the pages.
#include "app/chats/chat_services.h"
#include "app/chats/chats_api.h"
#include "app/chats/chats_directory.h"
#include "app/chats_list/chats_list_api.h"
#include "app/chats_list/chats_list_screens.h"
#include "app/chats_list/chats_list_services.h"
#include "app/core/supabase_service.h"
#include "app/groups/group_service.h"
#include "app/groups/group_services.h"
#include "app/home/app_services.h"
#include "app/post_card/post_card_loader.h"
#include "app/presence/presence_api.h"
#include "app/presence/presence_service.h"
#include "app/share/share_services.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/social_graph_api.h"
#include "app/videos/simple_video_player_page.h"
#include "platform/media/device_audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/ui/navigator.h"

namespace halvio {

// Fills three service structs that already exist, one each for the conversation, the group screens
// and the chats list, with raw pointers to objects this root owns. The list's struct also points
// at the other two, so a page opened from the list works with the same instances. Nothing here
// extends a lifetime, so the structs serve only while the root is alive. Without a facade in the
// options, the fields set under the two facade checks keep the values they had before the call.
void AppServices::wireChats() {
    // It captures nothing, so the chat and the list can share it with no lifetime to watch.
    const auto openVideo = [](QWidget* from, QString url) {
        SimpleVideoPlayerPage::open(from, url);
    };
    SupabaseService* facade = m_options.facade;

    ChatServices& chat = *m_chatServices;
    chat.api = m_chatsApi.get();
    chat.themes = m_chatThemes.get();
    // The process's services speak for the process's client only.
    if (facade) {
        chat.follows = m_follows.get();
        chat.social = m_socialGraph.get();
        chat.onlineUserIds = &m_presenceApi->onlineUserIdsNotifier();
    }
    chat.picker = m_picker.get();
    chat.recorder = m_recorder.get();
    chat.system = m_systemMessages.get();
    chat.loader = m_loader.get();
    // The chat page keeps this root, and with it the directory, alive.
    chat.directory = m_chats.get();
    // The target is looked up when the user shares, not now, so one installed after this wiring is
    // still used. An empty one makes the call return false.
    chat.shareText = [share = m_share.get()](QString text) {
        return share->shareText && share->shareText(text, QString());
    };
    chat.openVideo = openVideo;
    // The archive page gets the list's struct, which is filled further down; that works because
    // the struct is read when the page is opened, after this method has finished.
    chat.openArchivedChats = [this](QWidget* from) {
        Navigator::of(from).push(archivedChatsPage(held(*m_chatsListServices)));
    };

    GroupServices& group = *m_groupServices;
    group.service = m_groups.get();
    group.picker = m_picker.get();
    group.recorder = m_recorder.get();

    ChatsListServices& list = *m_chatsListServices;
    list.api = m_chatsList.get();
    list.chats = m_chatsApi.get();
    list.groups = m_groups.get();
    list.picker = m_picker.get();
    list.system = m_systemMessages.get();
    if (facade) {
        list.hiddenChatIds = &facade->hiddenChatIdsNotifier;
        list.presence = m_presence.get();
        list.pings = m_presenceApi.get();
        list.social = m_socialGraph.get();
    }
    // These are addresses, not copies: a later change to either struct is seen by the list as
    // well.
    list.conversation = m_chatServices.get();
    list.group = m_groupServices.get();
    list.openVideo = openVideo;
}

} // namespace halvio
