/*
 * Builds a group's conversation page and hands it, as callbacks, the ways to its other pages. The
 * chat page thus knows no navigator: members, join requests and settings are pushed from here onto
 * the navigator of the widget that asks. The callbacks use plain pointers into the services, which
 * stay valid because the page keeps the shared owner alive.
 */
#include "app/groups/group_screens.h"

#include "app/core/session_services.h"
#include "app/groups/chat_group.h"
#include "app/groups/group_chat_page.h"
#include "app/groups/group_join_requests_page.h"
#include "app/groups/group_members_page.h"
#include "app/groups/group_services.h"
#include "app/groups/group_settings_page.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page_result.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace halvio {

QWidget* groupChatPage(std::shared_ptr<GroupServices> services, const ChatGroup& group) {
    GroupChatPage::Options o;
    GroupService* groups = services->service;
    media::MediaPicker* picker = services->picker;
    o.service = groups;
    o.picker = picker;
    o.recorder = services->recorder;
    o.pickSticker = [](QWidget* host) { return stickers::GiphyStickers::pickStickerUrl(host); };
    o.openMembers = [groups](QWidget* from, const ChatGroup& g) {
        Navigator::of(from).push(new GroupMembersPage(g, {groups}));
    };
    const auto openRequests = [groups](QWidget* from, const QString& groupId) {
        Navigator::of(from).push(new GroupJoinRequestsPage(groupId, {groups}));
    };
    o.openJoinRequests = openRequests;
    o.openSettings = [groups, picker, openRequests](QWidget* from,
                                                    const ChatGroup& g) -> QCoro::Task<QVariant> {
        GroupSettingsPage::Options options;
        options.service = groups;
        options.picker = picker;
        options.openJoinRequests = openRequests;
        options.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
        const PageResult result = Navigator::of(from).push(new GroupSettingsPage(g, options));
        // The coroutine waits here until the settings page gives its result, and passes that on to
        // the chat page. The parameters and captures are used before this point; afterwards only
        // locals are.
        const QVariant answer = co_await result;
        co_return answer;
    };
    o.openSavedFile = [](QString path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    auto* page = new GroupChatPage(group, std::move(o));
    // The shared pointer is moved away here, so anything needed from the services has to be read
    // above.
    return keepAliveWith(page, std::move(services));
}

} // namespace halvio
