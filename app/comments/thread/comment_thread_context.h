#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace halvio {

class CommentsApi;

// What every threaded comment view of a screen shares: the backend calls and the ways out to
// other areas. Hosts build one per screen (or take the composition root's) and hand it to the views
// of that screen; it must outlive them.
struct CommentThreadContext {
    // Edit, delete, hide, report, listens and the reactions sheet go through it; null leaves
    // those actions failing with their messages.
    CommentsApi* comments = nullptr;
    // The signed-in user's id; none when signed out. Empty: the comments API's.
    std::function<std::optional<QString>()> currentUserId;
    // Blocks the author; throws when the block was not stored. Empty: the social graph's.
    std::function<QCoro::Task<>(QString userId)> blockUser;
    // The cached profile row of a user ("name", "username", "avatar_url"); never fetches.
    std::function<std::optional<QJsonObject>(QString userId)> cachedProfile;
    // Where the project's files live ("<backend>/storage/v1"): only addresses below it open.
    QUrl storageUrl;
    // Opens the author's profile page.
    std::function<void(QString userId)> openProfile;
    // Hands an address to the system; true when it took it. Empty: the desktop's opener.
    std::function<bool(const QUrl&)> openUrl;
    // Saves a file into the downloads folder without running it.
    std::function<void(const QUrl&, const QString& fileName)> downloadFile;
    // Ids of the comments whose replies the reader opened; a view built again for one of them
    // (after a live change) opens them again. Null: each view starts collapsed.
    QSet<QString>* expandedReplies = nullptr;
};

} // namespace halvio
