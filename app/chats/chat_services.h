#pragma once

#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class ChatDirectory;
class ChatThemeService;
class ChatsApi;
class FollowRequestService;
class PostCardLoader;
class SocialGraphApi;
class SystemMessagesService;
template <typename T> class Notifier;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media

// What a conversation is built on (chatPage), filled by the composition root.
struct ChatServices {
    ChatsApi* api = nullptr;            // required
    ChatThemeService* themes = nullptr; // null: no chat theme
    // The process's follow and block checks and its online users; null for another client's
    // session, whose chats ask none of them.
    FollowRequestService* follows = nullptr;
    SocialGraphApi* social = nullptr;
    Notifier<QSet<QString>>* onlineUserIds = nullptr;
    media::MediaPicker* picker = nullptr;
    media::AudioRecorder* recorder = nullptr;
    // Signs the stored media of official updates.
    SystemMessagesService* system = nullptr;
    // The shared posts' reads and the reader's chats their full-screen pictures send into.
    PostCardLoader* loader = nullptr;
    ChatDirectory* directory = nullptr;
    // Hands a text to the system's share target.
    std::function<bool(QString text)> shareText;
    // The videos area's full-screen player.
    std::function<void(QWidget* from, QString url)> openVideo;
    // The chats list's archived chats.
    std::function<void(QWidget* from)> openArchivedChats;
};

} // namespace halvio
