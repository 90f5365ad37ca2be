#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace halvio {

class ChatDirectory;
class Comment;
struct CommentHandlers;
struct CommentThreadContext;
class CommentsApi;
class MediaApi;
class Post;
struct PostCardContext;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media
namespace supabase {
class SupabaseClient;
}

// What the post's full view and detail page of one reader share: the card context, the
// comment and upload APIs, and the facilities of other areas that plug in from outside. A
// hook left empty means that part is not offered.
struct PostViewsContext {
    PostCardContext* cards = nullptr;
    CommentsApi* comments = nullptr;
    MediaApi* media = nullptr;
    // Followers-only posts: whether the reader may comment on the author's posts; throws when
    // the question got no answer.
    std::function<QCoro::Task<bool>(QString authorId)> canCommentOnAnyPost;
    // Null: the desktop's file dialogs.
    media::MediaPicker* picker = nullptr;
    // A recorder for one voice comment; unset: the machine's microphone.
    std::function<std::unique_ptr<media::AudioRecorder>()> makeRecorder;
    // The GIF sticker picker: the chosen address, none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickStickerUrl;
    // The comments sheet of a post over the window of `context`.
    std::function<void(QWidget* context, const Post& post)> openCommentsSheet;
    // What the threaded comment views of these screens share.
    CommentThreadContext* thread = nullptr;
    // The root's, for sending a picture into a chat; null: the send dialog says chats are not
    // available.
    ChatDirectory* chats = nullptr;
    // The interface's success sound; not awaited.
    std::function<void()> playSuccessSound;

    // The threaded comment view of one top-level comment.
    QWidget* commentWidget(const Comment& comment, const CommentHandlers& handlers) const;
};

} // namespace halvio
