/*
 * Keeps dated JSON copies of screen data in one box per user and hands them back while they are
 * fresh. Saves and loads first make sure the sign-out watch runs, then take the current user id,
 * which selects both the box and the storage key. Saves prepared on a worker thread hold a ticket
 * in a shared table; a newer save or a clearing of the user removes or replaces it, and the late
 * result is then discarded.
 */
#include "app/offline/offline_cache_service.h"

#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/supabase_client.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcOfflineCache, "halvio.offline.cache")

namespace {

// The user seen at the last auth change, empty when there was none; watchSignOut() compares each
// new state with it.
QString g_watchedUser;

const QString kPrefix = u"offline_cache/"_s;
const QString kNobody = u"-"_s;
// 24 hours in microseconds: 24 × 3600 × 1,000,000.
constexpr qint64 kMaxAgeMicros = 86'400'000'000LL;

// The saves still being made aside, by storage key: the ticket of the latest.
QHash<QString, quint64>& asideSaves() {
    static QHash<QString, quint64> saves;
    return saves;
}

// The stored text of an entry: {"ts", "v"} in this order (a QJsonObject would sort them).
QString entryText(const QJsonValue& value) {
    const QByteArray ts =
        QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s).toUtf8();
    const QJsonObject wrapper{{u"v"_s, value}};
    const QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // The wrapper's opening brace is cut off and the time put in front: for the value 5, {"v":5}
    // becomes {"ts":"…","v":5}.
    return QString::fromUtf8("{\"ts\":\"" + ts + "\"," + json.mid(1));
}

QString currentUserId() {
    auto* client = supabase::SupabaseClient::instance();
    if (!client)
        return {};
    const auto session = client->auth().currentSession();
    return session ? session->user.id : QString();
}

} // namespace

QString OfflineCacheService::storageKey(const QString& key, const QString& userId) {
    return kPrefix + (userId.isEmpty() ? kNobody : userId) + u'/' + key;
}

Box& OfflineCacheService::boxFor(const QString& userId) {
    static bool moved = false;
    if (!moved) {
        // Set before the move, because moveEntriesFrom() calls boxFor() itself and would otherwise
        // recurse without end.
        moved = true;
        moveEntriesFrom(PreferenceStore::instance());
    }
    // User ids are UUIDs, which a box name keeps as they are.
    return Box::open(u"offline_cache_"_s + (userId.isEmpty() ? kNobody : userId));
}

int OfflineCacheService::moveEntriesFrom(PreferenceStore& store) {
    QStringList moved;
    const QStringList keys = store.keys();
    for (const QString& key : keys) {
        if (!key.startsWith(kPrefix))
            continue;
        const qsizetype slash = key.indexOf(u'/', kPrefix.size());
        const std::optional<QString> text = store.getString(key);
        // The prefix has 14 characters, so in "offline_cache/u1/feed" the slash is found at 16 and
        // the user is "u1". A result of 14 means an empty user part, and -1 means no slash at all.
        if (slash <= kPrefix.size() || !text) {
            moved.append(key); // no entry of ours: nothing to keep
            continue;
        }
        const QString user = key.mid(kPrefix.size(), slash - kPrefix.size());
        Box& box = boxFor(user == kNobody ? QString() : user);
        // Kept in the store when the box cannot take it, so nothing is lost.
        if (box.contains(key) || box.putWithoutSync(key, *text))
            moved.append(key);
    }
    if (!moved.isEmpty() && !store.removeAll(moved))
        qCWarning(lcOfflineCache) << "offline copies moved to their boxes but not removed from"
                                  << store.filePath();
    return int(moved.size());
}

void OfflineCacheService::saveJson(const QString& key, const std::optional<QJsonValue>& value) {
    watchSignOut();
    const QString user = currentUserId();
    const QString stored = storageKey(key, user);
    // An aside save of this key still running finds its ticket gone and writes nothing.
    asideSaves().remove(stored); // this one is newer
    Box& box = boxFor(user);
    if (!value) {
        box.remove(stored);
        return;
    }
    // A copy to show while offline: surviving the process is enough, the disk is not waited for.
    box.putWithoutSync(stored, entryText(*value));
}

QCoro::Task<> OfflineCacheService::saveJsonAside(QString key, std::function<QJsonValue()> build) {
    watchSignOut();
    const QString user = currentUserId();
    const QString stored = storageKey(key, user);
    static quint64 tickets = 0;
    const quint64 ticket = ++tickets;
    // Replaces the ticket of an earlier save of the same key. With tickets 1 and 2 under way, 1 is
    // discarded if it ends first, as 2 is in the table; if 2 ends first it erases its ticket and
    // writes, and 1 then finds none.
    asideSaves().insert(stored, ticket);
    const auto make = [build = std::move(build)] { return entryText(build()); };
    QFuture<QString> job = QtConcurrent::run(make);
    const QString text = co_await job;
    const auto latest = asideSaves().constFind(stored);
    if (latest == asideSaves().cend() || *latest != ticket)
        co_return; // a later save of the key, or the user's entries cleared
    asideSaves().erase(latest);
    // The user may have changed while the worker ran; the copy belongs to the one who was signed
    // in at the call.
    if (currentUserId() != user)
        co_return;
    boxFor(user).putWithoutSync(stored, text);
}

std::optional<QJsonValue> OfflineCacheService::loadJson(const QString& key) {
    watchSignOut();
    const QString user = currentUserId();
    const QJsonValue text = boxFor(user).get(storageKey(key, user));
    if (!text.isString())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue ts = object.value(u"ts"_s);
    if (!ts.isString())
        return std::nullopt;
    QDateTime written = QDateTime::fromString(ts.toString(), Qt::ISODateWithMs);
    if (!written.isValid())
        return std::nullopt;
    // The stored time carries no zone; it was taken from the local clock and is compared as local
    // time.
    written.setTimeSpec(Qt::LocalTime);
    const qint64 ageMicros = written.msecsTo(QDateTime::currentDateTime()) * 1000;
    // A copy exactly 24 hours old still counts. An expired one is not removed here; it stays until
    // the key is saved again or the user's entries are cleared.
    if (ageMicros > kMaxAgeMicros)
        return std::nullopt;
    return object.value(u"v"_s);
}

void OfflineCacheService::clearForUser(const QString& userId) {
    // An empty key gives a prefix that ends in a slash, such as "offline_cache/u1/", so the saves
    // of a user "u10" are not matched.
    const QString prefix = storageKey(QString(), userId);
    for (auto it = asideSaves().begin(); it != asideSaves().end();)
        it = it.key().startsWith(prefix) ? asideSaves().erase(it) : std::next(it);
    boxFor(userId).clear();
}

void OfflineCacheService::watchSignOut() {
    static bool watching = false;
    auto* client = supabase::SupabaseClient::instance();
    // Without a client nothing is marked as watched, so the next save or load tries again.
    if (watching || !client)
        return;
    watching = true;
    client->auth().onAuthStateChange(client, [](const supabase::AuthState& state) {
        const QString now = state.session ? state.session->user.id : QString();
        // True at a sign-out, where the new id is empty, and at a switch of account. The first
        // session seen only sets the id, and a further event for the same user clears nothing.
        if (!g_watchedUser.isEmpty() && g_watchedUser != now) {
            qCDebug(lcOfflineCache) << "clearing the offline copies of the previous user";
            clearForUser(g_watchedUser);
        }
        g_watchedUser = now;
    });
}

} // namespace halvio
