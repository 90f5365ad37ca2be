#pragma once

#include "platform/ui/notifier.h"

#include <QString>

#include <functional>

namespace halvio {

class ChatDirectory;
class PostCreateApi;
class PostViewsApi;
class ShareApi;

// What the share sheets reach outside themselves; the composition root fills it.
struct ShareServices {
    ShareApi* api = nullptr;
    PostCreateApi* posts = nullptr;
    // The share event.
    PostViewsApi* views = nullptr;
    // The reader's direct chats, which the preview's full-screen picture sends into (null: not
    // available).
    ChatDirectory* chats = nullptr;
    std::function<void(QString text)> copyText;
    // The system share target with a text and a subject (may be empty); false when it failed.
    std::function<bool(QString text, QString subject)> shareText;
    std::function<void()> playShareSound;
    // The home feed's current filter, for the share event.
    std::function<QString()> feedFilter;
    // The product site the post links start with.
    QString webSiteUrl;

    // The post web link: the site, "/post/" and the id.
    QString postWebLink(const QString& postId) const;
};

} // namespace halvio
