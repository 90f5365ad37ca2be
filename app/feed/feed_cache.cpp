/*
 * Keeps a user's feed posts as one JSON array in a named box and turns them back into posts at the
 * next start. The key joins a fixed prefix and the user id, so accounts sharing a box have
 * separate entries. Clearing works on the box as a whole: a listener on the client's auth state
 * drops the entries under the prefix once the user differs from the one seen last.
 */
#include "app/feed/feed_cache.h"

#include "platform/store/box.h"
#include "platform/supabase/supabase_client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcFeedCache, "halvio.feed.cache")

const QString FeedCache::kKey = u"instant_feed_cache_v1"_s;

FeedCache::FeedCache(QString userId, QString boxName)
    : m_userId(std::move(userId))
    , m_boxName(std::move(boxName)) {}

QString FeedCache::key() const {
    return kKey + u":"_s + m_userId;
}

QList<Post> FeedCache::read() const {
    if (m_userId.isEmpty())
        return {};
    try {
        const QJsonValue stored = Box::open(m_boxName).get(key());
        QList<Post> out;
        for (const QJsonValue& v : stored.toArray()) {
            if (!v.isObject())
                continue;
            // The inner catch costs one post; the outer one gives up the whole list.
            try {
                out.append(Post::fromMap(v.toObject()));
            } catch (const PostFormatError& e) {
                qCDebug(lcFeedCache) << "cached post skipped:" << e.what();
            }
        }
        return out;
    } catch (const std::exception& e) {
        qCDebug(lcFeedCache) << "feed cache unreadable:" << e.what();
        return {};
    }
}

void FeedCache::write(const QList<Post>& posts) const {
    if (m_userId.isEmpty())
        return;
    QJsonArray list;
    for (const Post& p : posts)
        list.append(p.toMap());
    if (!Box::open(m_boxName).put(key(), list))
        qCDebug(lcFeedCache) << "feed cache not written";
}

// Matches the bare key or the key followed by a colon, so other entries sharing the box stay.
void FeedCache::clearAll(const QString& boxName) {
    Box& box = Box::open(boxName);
    for (const QString& k : box.keys())
        if (k == kKey || k.startsWith(kKey + u":"_s))
            box.remove(k);
}

void FeedCache::clearOnAccountChange(supabase::SupabaseClient& client, const QString& boxName) {
    // The watch belongs to the client: it ends with it, and a second call for it adds none.
    const char* mark = "halvio.feedCacheWatched";
    if (client.property(mark).toBool())
        return;
    client.setProperty(mark, true);
    // The user seen last; absent until the first state, so a first sign-in clears nothing.
    auto lastUser = std::make_shared<std::optional<QString>>();
    client.auth().onAuthStateChange(&client, [lastUser, boxName](const supabase::AuthState& state) {
        const std::optional<QString> user =
            state.session ? std::optional<QString>(state.session->user.id) : std::nullopt;
        // A repeated state for the same user clears nothing. Going from A to signed out clears,
        // and B signing in afterwards does not clear again.
        if (lastUser->has_value() && *lastUser != user)
            FeedCache::clearAll(boxName);
        *lastUser = user;
    });
}

} // namespace halvio
