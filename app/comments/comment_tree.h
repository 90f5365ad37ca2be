#pragma once

#include "app/comments/comment.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace halvio {

// Turns one emission of a post's comment rows into the tree the screens show: top-level
// comments newest first, replies oldest first at every depth. Pure: the reads it needs
// (authors, reactions) are made by the caller, once per emission, and handed in.
class CommentTree {
public:
    struct Input {
        QString postId;
        std::optional<QString> readerId; // whose own reaction to mark; none when signed out
        QSet<QString> blockedUserIds;
        QSet<QString> hiddenCommentIds;
        // Author profiles by user id (name, username, avatar_url, is_verified,
        // is_gold_verified); an author without an entry shows as "مستخدم".
        QHash<QString, QJsonObject> profiles;
        // Authors whose profile could not be read: their rows are left out of this emission.
        QSet<QString> unreadableAuthors;
        // Reaction rows (type, user_id) by comment id.
        QHash<QString, QJsonArray> reactions;
    };

    // The rows a reader may be shown: not deleted, not hidden by them, not by a blocked user.
    // Rows without a text id are left out.
    static QList<QJsonObject> visibleRows(const QJsonArray& rows, const QSet<QString>& blocked,
                                          const QSet<QString>& hidden);
    // The user ids of the rows, once each, in the order met.
    static QStringList authorIds(const QList<QJsonObject>& rows);
    static QStringList commentIds(const QList<QJsonObject>& rows);

    // The tree of the rows. A row that cannot be read (no text id or author, a time that does
    // not parse, an unreadable author) is skipped with a debug line and counted in `skipped`;
    // so is everything below it, as is a reply whose chain of parents does not reach a
    // top-level comment of these rows.
    static QList<Comment> build(const QList<QJsonObject>& rows, const Input& input,
                                int* skipped = nullptr);

    // Whether the profile's name is missing or the stand-in, so that its author should be
    // fetched into the profile cache.
    static bool lacksName(const QJsonObject& profile);
};

} // namespace halvio
