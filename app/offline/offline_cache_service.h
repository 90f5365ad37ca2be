#pragma once

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

class Box;
class PreferenceStore;

// The last good copy of a screen's data, handed back only while it is at most 24 hours old.
// Entries are kept per signed-in user, in a box of the user's own (one write an entry; the
// preference file is rewritten whole at every change), and a user's entries are removed at
// sign-out.
class OfflineCacheService {
public:
    // Stores {"ts": local ISO time, "v": value}; no value removes the entry.
    static void saveJson(const QString& key, const std::optional<QJsonValue>& value);
    // Like saveJson, with the value built by `build` and written out as text on a worker thread:
    // for copies large enough to hold up the screen. `build` must only read what it captured.
    // A save of the key made after it wins, and nothing is written once its user has gone.
    static QCoro::Task<> saveJsonAside(QString key, std::function<QJsonValue()> build);
    // The value, or nothing when missing, older than 24 hours or unreadable.
    static std::optional<QJsonValue> loadJson(const QString& key);

    // Removes every entry of the user (sign-out, account switch).
    static void clearForUser(const QString& userId);

    // The key under which `key` is stored for `userId` (empty: no one signed in).
    static QString storageKey(const QString& key, const QString& userId);
    // The box holding the entries of `userId` (empty: no one signed in); each entry is the
    // text of its {"ts", "v"} object under its storage key.
    static Box& boxFor(const QString& userId);

    // Moves the entries earlier versions kept in `store` into the users' boxes and removes
    // them from it; an entry a box already has stays as the box holds it. Run once on the
    // process's store at first use. Returns how many entries left the store.
    static int moveEntriesFrom(PreferenceStore& store);

    // Follows the backend client's sign-outs so the leaving user's entries go (once).
    static void watchSignOut();
};

} // namespace halvio
