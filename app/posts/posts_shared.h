#pragma once

#include "app/posts/post.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvio {

// What the posts APIs of one client share: the hooks into other areas, what creation
// announces and the server clock. The composition root owns one; every posts API (and each of
// its page views) refers to it.
struct PostsShared {
    // What a post's creation hands on to other areas; each step may be left empty and fails
    // on its own. The same steps run after an insert that needed its retry.
    struct FollowUps {
        // target id, target type, activity kind, extra data
        std::function<QCoro::Task<>(QString, QString, QString, QJsonObject)> logActivity;
        std::function<QCoro::Task<>(QString content, QString postId)> saveHashtags;
        // mentioned user, post id, comment id (may be empty)
        std::function<QCoro::Task<>(QString, QString, QString)> sendMentionNotification;
        // Blocked user ids; the backend already leaves their posts out, this only words it.
        std::function<QCoro::Task<QStringList>()> blockedUserIds;
        // Community ids the reader blocked: their new posts are not announced.
        std::function<QSet<QString>()> blockedCommunityIds;
    };

    FollowUps followUps;
    // The last post this process created, and a counter that screens reload on.
    Notifier<std::optional<Post>> lastCreatedPostNotifier;
    Notifier<int> postsRefreshNotifier{0};
    // Server clock minus device clock, learnt from the last insert.
    qint64 postsServerTimeOffsetMs = 0;
};

} // namespace halvio
