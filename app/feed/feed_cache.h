#pragma once

#include "app/posts/post.h"

#include <QList>
#include <QString>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The posts of the feed list in the box "cache", one entry per signed-in user, so the next start
// shows them before the network answers. Entries go when their account signs out or another
// account takes over.
class FeedCache {
public:
    static const QString kKey; // "instant_feed_cache_v1"

    // The cache of `userId`; an empty id caches nothing.
    explicit FeedCache(QString userId, QString boxName = QStringLiteral("cache"));

    QList<Post> read() const;                   // empty when missing or unreadable
    void write(const QList<Post>& posts) const; // failures are ignored

    // Removes every user's entry from the box.
    static void clearAll(const QString& boxName = QStringLiteral("cache"));
    // Clears every entry whenever the client's signed-in user changes or signs out. Safe to call
    // more than once for one client.
    static void clearOnAccountChange(supabase::SupabaseClient& client,
                                     const QString& boxName = QStringLiteral("cache"));

private:
    QString key() const;
    QString m_userId;
    QString m_boxName;
};

} // namespace halvio
