#pragma once

#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace halvio {

class ChatDirectory;
class CommentsApi;
class FollowRequestService;
class MediaApi;
class PostCardApi;
class PostCardLoader;
struct PostsParts;
class RelativeTimeTicker;
class SocialGraphApi;
class StoryRingCache;
class UploadTracker;
namespace supabase {
class SupabaseClient;
}
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media

// What the post cards of one reader share: the backend APIs, the shared loader and clock, the
// blocked-user set, and the actions of areas that plug in from outside (spaces, communities,
// opening links and files). A hook left empty means the feature is not offered.
struct PostCardContext {
    supabase::SupabaseClient* client = nullptr;
    // The root's posts APIs: a card reads, reacts, counts views and opens menus of writes.
    PostsParts* posts = nullptr;
    PostCardApi* cardApi = nullptr;
    FollowRequestService* follows = nullptr;
    // Blocks and mutes from the card's menu (null: blocking says it is not available).
    SocialGraphApi* socialGraph = nullptr;
    PostCardLoader* loader = nullptr;
    Notifier<QSet<QString>>* blockedUsers = nullptr;
    UploadTracker* uploads = nullptr;
    RelativeTimeTicker* ticker = nullptr;
    // Who has an active story, for the ring around the author's avatar (null: no rings).
    StoryRingCache* storyRings = nullptr;
    // The reader's direct chats, which the full-screen pictures send into (null: their send
    // dialog says chats are not available).
    ChatDirectory* chats = nullptr;
    // The current feed filter reported with reaction events.
    std::function<QString()> feedFilter;

    // The new following state of the reader; throws on failure.
    std::function<QCoro::Task<bool>(QString spaceId)> toggleSpaceFollow;
    // Joins the reader to the community; throws on failure.
    std::function<QCoro::Task<>(QString communityId)> joinCommunity;
    // Hands a checked http(s) or mailto address to the system; false when nothing opened it.
    std::function<bool(const QUrl&)> openUrl;
    // Saves a file from the address into the downloads folder without running it.
    std::function<void(const QUrl&, const QString& fileName)> downloadFile;

    // The quick comment bar: comments and uploads, the gallery picker (null: the desktop's
    // file dialog), a recorder per voice comment (empty: the microphone) and the GIF sticker
    // picker (the chosen address, none when cancelled; empty: no sticker button).
    CommentsApi* comments = nullptr;
    MediaApi* media = nullptr;
    media::MediaPicker* picker = nullptr;
    std::function<std::unique_ptr<media::AudioRecorder>()> makeRecorder;
    std::function<QCoro::Task<std::optional<QString>>(QWidget*)> pickSticker;

    // The action menu's reach outside the card (empty: the entry says it failed): the system
    // share target (files, may be empty, and a text; false when nothing took it), a picture
    // shared from its address, the clipboard, and the folder the text picture is written to.
    std::function<bool(QStringList files, QString text)> shareFiles;
    std::function<QCoro::Task<bool>(QString url, QString text)> shareImageFromUrl;
    std::function<void(QString text)> copyText;
    std::function<QString()> temporaryFolder;
};

} // namespace halvio
