#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

namespace halvio {

class PreferenceStore;

// The last good copy of a screen's data, kept in the preference store and handed back only
// while it is at most 24 hours old. Entries are kept per signed-in user: the stored key carries
// the user's id, and a user's entries are removed at sign-out.
class OfflineCacheService {
public:
    // Stores {"ts": local ISO time, "v": value}; no value removes the entry.
    static void saveJson(const QString& key, const std::optional<QJsonValue>& value);
    // The value, or nothing when missing, older than 24 hours or unreadable.
    static std::optional<QJsonValue> loadJson(const QString& key);

    // Removes every entry of the user (sign-out, account switch).
    static void clearForUser(const QString& userId);

    // The key under which `key` is stored for `userId` (empty: no one signed in).
    static QString storageKey(const QString& key, const QString& userId);

    // Follows the backend client's sign-outs so the leaving user's entries go (once).
    static void watchSignOut();

    // Tests: a store other than the process one; null returns to it.
    static void setStoreForTesting(PreferenceStore* store);
};

} // namespace halvio
