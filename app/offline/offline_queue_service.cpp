/*
 * Stores likes, comments and shares made offline and replays them to the backend in the order they
 * were queued. enqueue() stamps each action with its user and a row id; a return of the connection
 * or a sign-in calls flushPending(), which runs one pass of flushOnce() at a time. A pass works on
 * a snapshot, sends each entry through replay(), and removes it once it is written or refused for
 * good. Because the queue can grow during an await, changes to it re-read the stored array first.
 */
#include "app/offline/offline_queue_service.h"

#include "app/core/settings_sync.h"
#include "app/offline/offline_service.h"

#include "platform/store/box.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QUuid>
#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcQueue, "halvio.offline.queue")

namespace {

// The whole queue is one JSON array under this key, so every change writes the full array back.
const QString kKey = u"pending_actions"_s;

QString signedInUserId() {
    auto* client = supabase::SupabaseClient::instance();
    if (!client)
        return {};
    const auto session = client->auth().currentSession();
    return session ? session->user.id : QString();
}

// The comment columns an entry may add to its text: only these, each of its own type.
QJsonObject commentExtras(const QJsonObject& action) {
    QJsonObject extras;
    // Adds a column only for text that is not blank; a missing member, or one of another type,
    // reads as empty and is left out of the row.
    const auto text = [&](const QString& member, const QString& column) {
        const QString value = action.value(member).toString().trimmed();
        if (!value.isEmpty())
            extras.insert(column, value);
    };
    text(u"commentType"_s, u"type"_s);
    text(u"mediaUrl"_s, u"media_url"_s);
    text(u"voiceUrl"_s, u"voice_url"_s);
    text(u"parentId"_s, u"parent_id"_s);
    // The duration describes the voice file, so it is taken only along with one.
    if (extras.contains(u"voice_url"_s) && action.value(u"voiceDuration"_s).isDouble())
        extras.insert(u"voice_duration"_s, action.value(u"voiceDuration"_s).toInt());
    return extras;
}

QString utcNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Gives a post id as text whether it was queued as a string or a number: 42 becomes "42". Null, a
// list or a map gives an empty text, which flushOnce() treats as having no post.
QString postIdText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

} // namespace

OfflineQueueService& OfflineQueueService::instance() {
    // Never deleted, so no destructor runs for it while the process exits.
    static OfflineQueueService* service = new OfflineQueueService;
    return *service;
}

Box& OfflineQueueService::box() const {
    return m_testBox ? *m_testBox : Box::open(u"cache"_s);
}

QList<QJsonObject> OfflineQueueService::getAll() const {
    QList<QJsonObject> entries;
    const QJsonArray stored = box().get(kKey).toArray();
    for (const QJsonValue& v : stored)
        entries.append(v.toObject());
    return entries;
}

void OfflineQueueService::_setAll(const QList<QJsonObject>& entries) {
    QJsonArray array;
    for (const QJsonObject& e : entries)
        array.append(e);
    box().put(kKey, array);
}

// Returns false when nobody is signed in, since an entry without its user could not be replayed,
// or when the box does not take the write. A valid rowId is kept, in the form without braces, so a
// caller that already tried the insert under that id gets no second row from the replay. Anything
// else, a null UUID included, is replaced by a new id.
bool OfflineQueueService::enqueue(const QJsonObject& action, const QString& rowId) {
    const QString userId = signedInUserId();
    if (userId.isEmpty())
        return false;
    const QString id = QUuid::fromString(rowId).isNull()
                           ? QUuid::createUuid().toString(QUuid::WithoutBraces)
                           : QUuid::fromString(rowId).toString(QUuid::WithoutBraces);
    QJsonArray stored = box().get(kKey).toArray();
    stored.append(QJsonObject{
        {u"id"_s, id}, {u"userId"_s, userId}, {u"queuedAt"_s, utcNow()}, {u"action"_s, action}});
    return box().put(kKey, stored);
}

void OfflineQueueService::removeStored(const QJsonValue& entry) {
    // Re-read: entries may have been queued while the flush awaited the backend.
    QJsonArray stored = box().get(kKey).toArray();
    const QString id = entry.toObject().value(u"id"_s).toString();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QJsonValue v = stored.at(i);
        // Entries are matched by id; one without an id is compared as a whole. Only the first
        // match is removed, so of two equal entries without ids one stays.
        const bool same = id.isEmpty() ? v == entry : v.toObject().value(u"id"_s).toString() == id;
        if (same) {
            stored.removeAt(i);
            box().put(kKey, stored);
            return;
        }
    }
}

// Gives the id that a comment's or share's row is inserted under, making one for an entry that has
// no valid id. The entry is found by comparing it whole, since it has no id to go by.
QString OfflineQueueService::rowIdFor(const QJsonObject& entry) {
    const QString id = entry.value(u"id"_s).toString();
    if (!QUuid::fromString(id).isNull())
        return id;
    // Written back first: a retry after a lost answer must reuse the same id.
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonArray stored = box().get(kKey).toArray();
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored.at(i).toObject() == entry) {
            QJsonObject named = entry;
            named.insert(u"id"_s, fresh);
            stored.replace(i, named);
            box().put(kKey, stored);
            break;
        }
    }
    return fresh;
}

QCoro::Task<OfflineQueueService::Replayed> OfflineQueueService::replay(const QString& userId,
                                                                       const QString& rowId,
                                                                       const QJsonObject& action) {
    auto* client = supabase::SupabaseClient::instance();
    if (!client)
        co_return Replayed{};
    const QString type = action.value(u"type"_s).toString();
    const QString postId = postIdText(action.value(u"postId"_s));
    // The rows and builders are built before any co_await: GCC 12 miscompiles literal
    // temporaries that live across a suspension point.
    const QString table = type == u"like"_s      ? u"reactions"_s
                          : type == u"comment"_s ? u"comments"_s
                                                 : u"shares"_s;
    QJsonObject row{{u"user_id"_s, userId}, {u"post_id"_s, postId}};
    supabase::UpsertOptions options;
    // A like is identified by its user and post: sent twice it still makes one row, and it
    // overwrites a different reaction the user had on that post. Comments and shares may occur
    // several times on one post, so they are identified by their row id.
    if (type == u"like"_s) {
        row.insert(u"type"_s, u"like"_s);
        options.onConflict = u"user_id,post_id"_s;
    } else {
        // An insert that already went in is left as it is.
        row.insert(u"id"_s, rowId);
        if (type == u"comment"_s) {
            row.insert(u"content"_s, action.value(u"text"_s).toString());
            // A comment written from a sheet that had closed carries its kind, its stored file
            // and the comment it answers.
            const QJsonObject extras = commentExtras(action);
            for (auto it = extras.begin(); it != extras.end(); ++it)
                row.insert(it.key(), it.value());
        }
        row.insert(u"created_at"_s, utcNow());
        options.onConflict = u"id"_s;
        options.ignoreDuplicates = true;
    }
    const supabase::PostgrestFilterBuilder request = client->from(table).upsert(row, options);
    try {
        co_await request.execute();
        co_return Replayed{Outcome::Written, {}};
    } catch (const supabase::BackendError& e) {
        qCDebug(lcQueue) << "replay of a" << type << "failed:" << e.status << e.what();
        // The backend answered with an error, and refusedForGood() decides whether trying again
        // can help. The reason goes along for the entryDropped signal.
        co_return Replayed{SettingsSync::refusedForGood(e) ? Outcome::Refused : Outcome::TryLater,
                           QString::fromUtf8(e.what())};
    } catch (const std::exception& e) {
        qCDebug(lcQueue) << "replay of a" << type << "failed:" << e.what();
        co_return Replayed{};
    }
}

// Replays the queue and completes when no further pass is wanted. Calls made during a pass do not
// start a second one, which could send the same entry twice; they ask for another pass and wait
// for flushFinished.
QCoro::Task<> OfflineQueueService::flushPending() {
    if (m_flushing) {
        // What was queued after the running pass read the queue goes in the pass after it.
        m_again = true;
        co_await qCoro(this, &OfflineQueueService::flushFinished);
        co_return;
    }
    m_flushing = true;
    // Runs on every way out, the early break and an exception included, so waiting callers are
    // always woken. The flag is cleared before the signal, so a flush started from a slot begins a
    // new run instead of waiting for this one.
    auto done = qScopeGuard([this] {
        m_flushing = false;
        Q_EMIT flushFinished();
    });
    do {
        // Reset before the pass, so that a request arriving during it is still set when the loop
        // checks.
        m_again = false;
        // Read again for each pass, as the account may have changed during the last one.
        const QString userId = signedInUserId();
        if (userId.isEmpty())
            break;
        co_await flushOnce(userId);
    } while (m_again);
}

void OfflineQueueService::flushNow() {
    spawn(flushPending(), u"replay queued actions"_s);
}

void OfflineQueueService::watch(supabase::SupabaseClient& client) {
    // Watching again replaces the sign-in subscription, for instance with one on a new client,
    // while the connectivity listener is added only the first time.
    disconnect(m_signIns);
    Notifier<bool>& offline = OfflineService::instance().isOffline;
    if (!std::exchange(m_watchingOnline, true))
        offline.listen(this, [this](bool isOffline) {
            if (!isOffline)
                flushNow();
        });
    // Called at once with the state of the start-up, then at every change.
    m_signIns = client.auth().onAuthStateChange(this, [this](const supabase::AuthState& state) {
        const bool signedIn = state.event == supabase::AuthChangeEvent::InitialSession ||
                              state.event == supabase::AuthChangeEvent::SignedIn;
        // Other auth events, such as a refreshed token, do not start a flush. While offline
        // nothing is sent; the listener above does it when the connection returns.
        if (signedIn && state.session && !OfflineService::instance().isOffline.value())
            flushNow();
    });
}

// Makes one pass over the queue for the given user. The id is taken by value, so it stays valid
// across the awaits.
QCoro::Task<> OfflineQueueService::flushOnce(QString userId) {
    // Settings changed offline are replayed with the other actions.
    if (auto* client = supabase::SupabaseClient::instance())
        co_await SettingsSync::replayPending(*client, userId);
    const QJsonArray stored = box().get(kKey).toArray();
    if (stored.isEmpty())
        co_return;

    for (const QJsonValue& value : stored) {
        const QJsonObject entry = value.toObject();
        const QString owner = entry.value(u"userId"_s).toString();
        // A value that is not a map names no owner, so it skips this test and is dropped below.
        if (value.isObject() && owner != userId)
            continue; // another user's, or from before entries named their user: kept
        const QJsonValue actionValue = entry.value(u"action"_s);
        const QJsonObject action = actionValue.toObject();
        QString problem;
        if (!value.isObject())
            problem = u"entry is not a map"_s;
        else if (!actionValue.isObject())
            problem = u"entry has no action map"_s;
        else if (!action.value(u"type"_s).isString())
            problem = u"action type is not text"_s;
        // A malformed entry would fail in the same way on every pass, so it is removed and
        // reported instead of kept.
        if (!problem.isEmpty()) {
            qCDebug(lcQueue) << "dropping a queued entry:" << problem;
            removeStored(value);
            Q_EMIT entrySkipped(problem);
            continue;
        }
        const QString type = action.value(u"type"_s).toString();
        const bool hasPost = !postIdText(action.value(u"postId"_s)).isEmpty();
        // A like or share needs only its post; a comment also needs text or a file, so one with
        // empty text and a voiceUrl passes. An unknown type is never usable and is removed.
        const bool usable = (type == u"like"_s || type == u"share"_s) ? hasPost
                            : type == u"comment"_s
                                ? hasPost && (!action.value(u"text"_s).toString().isEmpty() ||
                                              commentExtras(action).contains(u"media_url"_s) ||
                                              commentExtras(action).contains(u"voice_url"_s))
                                : false;
        if (!usable) {
            qCDebug(lcQueue) << "dropping a queued" << type << "without what it needs";
            removeStored(entry);
            continue;
        }
        QJsonObject current = entry;
        const QString rowId = type == u"like"_s ? QString() : rowIdFor(entry);
        // rowIdFor() may have stored the entry under a new id; the copy must carry that id, or
        // removeStored() would not find it afterwards.
        if (!rowId.isEmpty())
            current.insert(u"id"_s, rowId);
        const Replayed result = co_await replay(userId, rowId, action);
        // Ending the pass keeps the order. With a like, a comment and a share queued and the
        // comment failing for now, the like is already gone, and the next pass starts at the
        // comment.
        if (result.outcome == Outcome::TryLater)
            co_return; // it and everything after it stay queued
        // Removed before the signals, so a slot that reads the queue no longer finds the entry.
        removeStored(current);
        if (result.outcome == Outcome::Refused)
            Q_EMIT entryDropped(action, result.reason);
        else
            Q_EMIT entryReplayed(action);
    }
}

} // namespace halvio
