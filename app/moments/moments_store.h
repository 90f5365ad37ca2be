#pragma once

#include "app/posts/post.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace halvio {

class PreferenceStore;
namespace supabase {
class SupabaseClient;
}

// What the moments tab keeps between starts, for one signed-in user: its last list (for offline
// use), the reader's affinity to authors and the places of the people-you-may-know cards. Each
// entry names its user, so another account never reads it; the list and the affinity are capped
// and expire, and all of it goes when the account signs out or changes.
class MomentsStore {
public:
    static constexpr int kMaxPosts = 200;
    static constexpr int kMaxAuthors = 500;
    static constexpr int kExpiryDays = 7;
    static constexpr int kDefaultInterval = 18;

    // The store of `userId` in `prefs` (null: the process's); an empty id keeps nothing.
    explicit MomentsStore(QString userId, PreferenceStore* prefs = nullptr);

    // The stored list, newest write only; none when absent, expired, another user's or broken.
    std::optional<QList<Post>>
    readPosts(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    bool writePosts(const QList<Post>& posts) const;

    QHash<QString, double>
    readAffinity(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    // The strongest kMaxAuthors are kept.
    bool writeAffinity(const QHash<QString, double>& affinity) const;

    int suggestionInterval() const;
    QSet<QString> readMarkers() const;
    bool writeMarkers(const QSet<QString>& markers) const;

    // Removes every moments key.
    static void clearAll(PreferenceStore* prefs = nullptr);
    // Clears them whenever the client's signed-in user changes or signs out.
    static void clearOnAccountChange(supabase::SupabaseClient& client,
                                     PreferenceStore* prefs = nullptr);

private:
    PreferenceStore& prefs() const;
    // The payload under `key` when it is this user's and not expired.
    std::optional<QJsonValue> readEntry(const QString& key, const QDateTime& now) const;
    bool writeEntry(const QString& key, const QJsonValue& payload) const;

    QString m_userId;
    PreferenceStore* m_prefs;
};

} // namespace halvio
