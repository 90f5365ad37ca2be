/*
 * Sends a user's changed settings to the backend and keeps those still waiting in one JSON
 * preference, keyed by user id. queue merges changes into the user's entry; replayPending takes a
 * snapshot of it, sends it through write and hands the same snapshot to forgetWritten. Nothing is
 * cached in memory: queue and forgetWritten each read the whole map and store it whole again, with
 * no co_await in between, so other coroutines on the thread cannot slip in and have their change
 * overwritten.
 */
#include "app/core/settings_sync.h"

#include "app/core/user_settings_api.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonDocument>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace halvio {

const QString SettingsSync::pendingKey = u"pending_settings"_s;

namespace {

// Settings that the profile row carries too.
const QStringList settingsMirroredOnProfile{u"profile_locked"_s, u"show_birth_date"_s};

QJsonObject allPending() {
    const auto text = PreferenceStore::instance().getString(SettingsSync::pendingKey);
    if (!text)
        return {};
    // Text that does not parse to a JSON object gives an empty object, so it reads as nothing
    // waiting.
    return QJsonDocument::fromJson(text->toUtf8()).object();
}

bool storeAllPending(const QJsonObject& all) {
    if (all.isEmpty())
        return PreferenceStore::instance().remove(SettingsSync::pendingKey);
    return PreferenceStore::instance().setString(
        SettingsSync::pendingKey,
        QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact)));
}

} // namespace

QCoro::Task<> SettingsSync::write(supabase::SupabaseClient& client, QString userId,
                                  QJsonObject changes) {
    QJsonObject row = changes;
    row.insert(u"user_id"_s, userId);
    co_await client.from(u"user_settings"_s).upsert(row);
    // The mirror is what others' reads of the profile row see: a failed write is the write's
    // failure, so the change is kept for replay (or reported) like any other.
    QJsonObject mirror;
    // Only settings present in this change are mirrored; a value that is not a boolean goes out as
    // false.
    for (const QString& mirrored : settingsMirroredOnProfile)
        if (changes.contains(mirrored))
            mirror.insert(mirrored, changes.value(mirrored).toBool(false));
    if (!mirror.isEmpty())
        co_await client.from(u"profiles"_s).update(mirror).eq(u"id"_s, userId);
}

QJsonObject SettingsSync::pending(const QString& userId) {
    if (userId.isEmpty())
        return {};
    return allPending().value(userId).toObject();
}

bool SettingsSync::queue(const QString& userId, const QJsonObject& changes) {
    if (userId.isEmpty() || changes.isEmpty())
        return true;
    QJsonObject all = allPending();
    QJsonObject mine = all.value(userId).toObject();
    // Merged key by key, the newer value winning: {a: 1, b: 2} waiting and {b: 3} queued leave {a:
    // 1, b: 3}.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        mine.insert(it.key(), it.value());
    all.insert(userId, mine);
    return storeAllPending(all);
}

void SettingsSync::forgetWritten(const QString& userId, const QJsonObject& written) {
    QJsonObject all = allPending();
    if (!all.contains(userId))
        return;
    QJsonObject mine = all.value(userId).toObject();
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        // The value is compared as well as the key, because queue may run while write is
        // suspended: if true was sent and false was queued meanwhile, the false stays for the next
        // replay.
        if (mine.value(it.key()) == it.value())
            mine.remove(it.key());
    }
    if (mine.isEmpty())
        all.remove(userId);
    else
        all.insert(userId, mine);
    if (!storeAllPending(all))
        qCDebug(lcUserSettings) << "written settings still marked as waiting";
}

QCoro::Task<bool> SettingsSync::replayPending(supabase::SupabaseClient& client, QString userId) {
    const QJsonObject waiting = pending(userId);
    if (waiting.isEmpty())
        co_return true;
    try {
        co_await write(client, userId, waiting);
        forgetWritten(userId, waiting);
        co_return true;
    } catch (const std::exception& e) {
        if (refusedForGood(e)) {
            qCDebug(lcUserSettings)
                << "waiting settings refused by the backend, dropped:" << e.what();
            forgetWritten(userId, waiting);
            co_return true;
        }
        qCDebug(lcUserSettings) << "waiting settings not written yet:" << e.what();
    }
    co_return false;
}

bool SettingsSync::refusedForGood(const std::exception& error) {
    const auto* e = dynamic_cast<const supabase::BackendError*>(&error);
    // Exceptions of other types, such as a failure that never became a backend answer, count as
    // temporary, so replayPending keeps the changes.
    if (!e || e->kind != supabase::BackendError::Kind::Rest || e->isRetryable())
        return false;
    return e->status >= 400 && e->status < 500 && e->status != 401 && e->status != 408 &&
           e->status != 429;
}

} // namespace halvio
