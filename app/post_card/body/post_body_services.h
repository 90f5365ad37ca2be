#pragma once

#include "app/core/safe_link.h"
#include "app/posts/post.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace halvio {

class ChatDirectory;

// What the body forms read about an author: the profile row's name and verified mark.
struct BodyAuthor {
    QString name;
    bool isVerified = false;
};

// The backend reads and the link opener the body forms use, handed in by the card (the
// accounts and posts APIs) or by a test. An empty function reads nothing.
struct PostBodyServices {
    // The author's profile row, or none.
    std::function<QCoro::Task<std::optional<BodyAuthor>>(QString userId)> fetchAuthor;
    // One post by id, or none; a failure throws.
    std::function<QCoro::Task<std::optional<Post>>(QString postId)> loadPost;
    // The system's opener when empty.
    LinkOpenFunction openLink;
    // The reader's direct chats, which a full-screen picture sends into (null: not available).
    ChatDirectory* chats = nullptr;
};

} // namespace halvio
