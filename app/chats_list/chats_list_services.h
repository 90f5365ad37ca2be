#pragma once

#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class ChatsApi;
class ChatsListApi;
class GroupService;
class PresenceApi;
class PresenceService;
class SocialGraphApi;
class SystemMessagesService;
struct ChatServices;
struct GroupServices;
template <typename T> class Notifier;
namespace media {
class MediaPicker;
}

// What the chats tab and the archived chats are built on, filled by the composition root.
struct ChatsListServices {
    ChatsListApi* api = nullptr; // required
    ChatsApi* chats = nullptr;   // required: the pinned and muted chats
    GroupService* groups = nullptr;
    media::MediaPicker* picker = nullptr; // a new group's picture
    SystemMessagesService* system = nullptr;
    // The process's hidden chats, presence and blocks; null for another client's session.
    Notifier<QSet<QString>>* hiddenChatIds = nullptr;
    PresenceService* presence = nullptr;
    PresenceApi* pings = nullptr;
    SocialGraphApi* social = nullptr;
    // What a tapped chat or group opens on (both required).
    ChatServices* conversation = nullptr;
    GroupServices* group = nullptr;
    // The videos area's full-screen player, for the system messages' videos.
    std::function<void(QWidget* from, QString url)> openVideo;
};

} // namespace halvio
