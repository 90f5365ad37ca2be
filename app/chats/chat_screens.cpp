/*
 * Turns the shared chat services into a ready conversation screen. chatPage fills the page's
 * options with service pointers and small callbacks, which do their work only when the page calls
 * them. Two helpers supply the permission and block checks and the card of a shared post. A
 * missing follow or social service leaves its callbacks unset, and the page's attachment code
 * takes an unset canMessageUser as permission. The services are handed on together with the new
 * page at the end.
 */
#include "app/chats/chat_screens.h"

#include "app/chats/chat_page.h"
#include "app/chats/chat_services.h"
#include "app/chats/chat_settings_page.h"
#include "app/chats/chats_api.h"
#include "app/core/screen_opener.h"
#include "app/core/session_services.h"
#include "app/notifications/system_messages_service.h"
#include "app/post_card/body/post_body_services.h"
#include "app/post_card/body/shared_post_widget.h"
#include "app/post_card/post_card_loader.h"
#include "app/social_graph/blocked_users_page.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The checks and the block menu that speak for the process's client.
void addProcessChecks(ChatPage::Options& options, const ChatServices& services) {
    // The callbacks copy these two pointers and not the services reference, which must not be used
    // after the function has returned. The objects themselves have to live as long as the page can
    // call them.
    FollowRequestService* follows = services.follows;
    SocialGraphApi* social = services.social;
    if (follows)
        options.canMessageUser = [follows](QString userId) {
            return follows->askCanMessageUser(std::move(userId));
        };
    // canMessageUser is already set at this point, as it needs only the follow service; the block
    // callbacks and the blocked users screen are what stays unset.
    if (!social)
        return;
    options.isBlockedByCurrentUser = [social](QString userId) {
        return social->isBlockedByCurrentUser(std::move(userId));
    };
    options.isBlockedByOtherUser = [social](QString userId) {
        return social->isBlockedByOtherUser(std::move(userId));
    };
    options.blockUser = [social](QString userId) { return social->blockUser(std::move(userId)); };
    options.unblockUser = [social](QString userId) {
        return social->unblockUser(std::move(userId));
    };
    options.openBlockedUsers = [social](QWidget* from) {
        Navigator::of(from).push(new BlockedUsersPage(*social));
    };
}

// The embedded card of a post shared into the chat.
std::function<QWidget*(QString, QWidget*)> sharedPostOf(const ChatServices& services) {
    // Held weakly, because a card can ask for its post after the loader is destroyed. Both
    // callbacks test it when they are called and then answer with nothing.
    QPointer<PostCardLoader> loader = services.loader;
    ChatDirectory* directory = services.directory;
    return [loader, directory](QString postId, QWidget* parent) -> QWidget* {
        PostBodyServices body;
        body.chats = directory;
        body.loadPost = [loader](QString id) -> QCoro::Task<std::optional<Post>> {
            if (!loader)
                co_return std::nullopt;
            co_return co_await loader->post(id);
        };
        body.fetchAuthor = [loader](QString userId) -> QCoro::Task<std::optional<BodyAuthor>> {
            if (!loader)
                co_return std::nullopt;
            co_return co_await loader->bodyAuthor(userId);
        };
        // Opening the post from a chat is not offered: the tap only says where it leads.
        QPointer<QWidget> host = parent;
        // The tap can come long after the card was built, so the parent is held weakly and tested
        // first.
        auto onTap = [host] {
            if (host)
                showSnackBar(host, u"الانتقال إلى المنشور: "_s);
        };
        return new SharedPostWidget(postId, body, onTap, parent);
    };
}

} // namespace

QWidget* chatPage(std::shared_ptr<ChatServices> services, const QString& chatId,
                  const QString& otherUserId, const QString& otherUserName,
                  const QString& otherUserAvatar) {
    // The reference stays good after the shared pointer is moved from below, as long as another
    // owner holds the object; everything read through it is read before that move.
    const ChatServices& s = *services;
    ChatPage::Options options;
    options.api = s.api;
    options.themes = s.themes;
    options.openVideo = s.openVideo;
    addProcessChecks(options, s);
    options.onlineUserIds = s.onlineUserIds;
    options.playSentSound = [] { SoundService::instance().playMessageSentSound(); };
    options.playReceivedSound = [] { SoundService::instance().playMessageReceivedSound(); };
    options.openArchivedChats = s.openArchivedChats;
    ChatsApi* chats = s.api;
    options.openChatSettings = [chats, openArchived = s.openArchivedChats](QWidget* from) {
        ChatSettingsPage::Options settings;
        settings.api = chats;
        settings.openArchivedChats = openArchived;
        Navigator::of(from).push(new ChatSettingsPage(settings));
    };
    options.openProfile = [](QWidget* from, QString userId, QString name) {
        ScreenOpener::of(from).openProfile(from, userId, name);
    };
    // Attachments, media and message actions.
    options.picker = s.picker;
    // pickFile is left unset in this function, so the page's file action uses the platform's file
    // dialog.
    options.recorder = s.recorder;
    options.pickSticker = [](QWidget* host) {
        return stickers::GiphyStickers::pickStickerUrl(host);
    };
    options.stickerServiceUrl = stickers::GifServiceSettings::load().url;
    SystemMessagesService* system = s.system;
    options.signOfficialMedia = [system](QString path) {
        return system->createOfficialUpdateSignedUrl(u"official_updates"_s, std::move(path),
                                                     ChatsApi::kSignedSeconds);
    };
    options.sharedPost = sharedPostOf(s);
    options.shareText = s.shareText;
    options.openExternal = [](QUrl url) { return QDesktopServices::openUrl(url); };
    options.showInFolder = [](QString path) {
        // Opens the folder and not the file: for /home/u/a.pdf that is /home/u. fromLocalFile
        // makes a file address of the path, so a # or a space in a name is not read as part of a
        // web address.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    options.openSavedFile = [](QString path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    auto* page =
        new ChatPage(chatId, otherUserId, otherUserName, otherUserAvatar, std::move(options));
    // The callbacks above hold plain pointers and copies, none of them the shared pointer, so the
    // ownership has to be passed on here with the page.
    return keepAliveWith(page, std::move(services));
}

} // namespace halvio
