// Blocks, mutes, the locked-profile rule, relation reads, the directory and suggestions.
#include "app/social_graph/social_graph_api.h"

#include "app/accounts/accounts_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/like_pattern.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "app/core/user_settings_api.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/social_graph_keys.h"
#include "app/social_graph/social_graph_rules.h"
#include "platform/async/cancelled_error.h"
#include "platform/store/preference_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString blocksTable = u"blocks"_s;
const QString profilesTable = u"profiles"_s;
const QString followersTable = u"followers"_s;
const QString dismissedSuggestionsTable = u"dismissed_suggestions"_s;
const QString directoryColumns =
    u"id,name,username,avatar_url,bio,followers_count,following_count,is_verified,"
    "is_gold_verified,created_at"_s;
// Stands beside the content kinds as a key in the mute cache and the device copy.
// getContentMutedUserIds and setUserContentMuted refuse it, so that a content call never touches
// the table mute_users.
const QString allMutesKind = u"__all__"_s;

// A backend time as it may go into a filter expression: ISO-8601 with a zone, nothing else.
std::optional<QString> cursorTime(const QString& text) {
    // Matches the whole text, since the result is put unquoted into the or_ text of
    // fetchUsersPaginated, where a comma or bracket would change the filter. An empty text does
    // not match either and gives nullopt.
    static const QRegularExpression shape(
        u"^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,6})?(Z|[+-]\\d{2}(:?\\d{2})?)$"_s);
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QString t = text;
    // One spelling for UTC: a text ending in " 10:20:30+00" comes out ending in "T10:20:30Z".
    // Other offsets, such as +03:00, stay as they are.
    t.replace(u' ', u'T');
    if (t.endsWith(u"+00:00"_s))
        t = t.left(t.size() - 6) + u"Z"_s;
    else if (t.endsWith(u"+00"_s))
        t = t.left(t.size() - 3) + u"Z"_s;
    return t;
}

// 23505 is PostgreSQL's code for a broken unique constraint; status 409 alone is enough too. The
// insert paths use this to treat a row that is already there as success, so repeating a block,
// mute or dismissal still succeeds.
bool isUniqueViolation(const supabase::BackendError& e) {
    return e.code == u"23505"_s || e.status == 409;
}

[[noreturn]] void throwSignedOut() {
    throw UserFacingError(QStringLiteral("لم يتم تسجيل الدخول"));
}

[[noreturn]] void throwBlockFailed(const QString& detail) {
    throw UserFacingError(QStringLiteral("فشل حظر المستخدم: ") + detail);
}

template <typename T> void shuffleList(QList<T>& list) {
    // Fisher-Yates from the back: bounded(i + 1) picks from 0 to i, so an element may also stay
    // where it is, which an even shuffle needs. Lists of none or one never enter the loop.
    for (qsizetype i = list.size() - 1; i > 0; --i)
        list.swapItemsAt(i, QRandomGenerator::global()->bounded(i + 1));
}

} // namespace

SocialGraphApi::SocialGraphApi(SupabaseService& session, AccountsApi& accounts)
    : SocialGraphApi(session, accounts, Options{}) {}

SocialGraphApi::SocialGraphApi(SupabaseService& session, AccountsApi& accounts, Options options)
    : m_session(session)
    , m_accounts(accounts)
    , m_options(options)
    , m_requests(session.client()) {}

SocialGraphApi::SocialGraphApi(const SocialGraphApi& shared, QObject* owner)
    : m_session(shared.m_session)
    , m_accounts(shared.m_accounts)
    , m_options(shared.m_options)
    , m_shared(shared.m_shared)
    , m_requests(shared.m_session.client(), owner) {}

std::unique_ptr<SocialGraphApi> SocialGraphApi::ownedBy(QObject* owner) const {
    return std::make_unique<SocialGraphApi>(*this, owner);
}

PreferenceStore& SocialGraphApi::preferences() const {
    return m_options.preferences ? *m_options.preferences : PreferenceStore::instance();
}

// 172800 seconds are 48 hours: asked at noon UTC on Wednesday, the limit is noon on Monday. The
// directory reads pass it to DirectoryUser::fromMap.
QDateTime SocialGraphApi::newMemberSince(const QDateTime& now) {
    return now.toUTC().addSecs(-172800);
}

// ---- Blocks ----

QCoro::Task<bool> SocialGraphApi::pairExists(QString table, QString firstColumn, QString first,
                                             QString secondColumn, QString second,
                                             bool whenUnreadable) {
    // One matching row is enough, so only its id is read and at most one row comes back.
    // whenUnreadable is the answer when the read throws, letting each caller pick the side to err
    // on: true for blocks, false for follows. The parameters are taken by value because a
    // coroutine may still need them after it suspends.
    try {
        const auto response = co_await m_requests->from(table)
                                  .select(u"id"_s)
                                  .eq(firstColumn, first)
                                  .eq(secondColumn, second)
                                  .limit(1);
        co_return !response.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << table << "pair unreadable:" << ErrorUtils::errorText(e);
    }
    co_return whenUnreadable;
}

// An unreadable block counts as a block: the screen hides rather than shows.
QCoro::Task<bool> SocialGraphApi::blockExists(QString blocker, QString blocked) {
    co_return co_await pairExists(blocksTable, u"user_id"_s, blocker, u"blocked_user_id"_s, blocked,
                                  true);
}

// The two block checks differ only in the order of the ids: here the signed-in user is the
// blocker, in isBlockedByOtherUser the blocked one. Signed out, both answer false without a
// request, while a failed read answers true through blockExists.
QCoro::Task<bool> SocialGraphApi::isBlockedByCurrentUser(QString otherUserId) {
    const auto me = m_session.getCurrentUserId();
    if (!me)
        co_return false;
    co_return co_await blockExists(*me, otherUserId);
}

QCoro::Task<bool> SocialGraphApi::isBlockedByOtherUser(QString otherUserId) {
    const auto me = m_session.getCurrentUserId();
    if (!me)
        co_return false;
    co_return co_await blockExists(otherUserId, *me);
}

bool SocialGraphApi::isUserBlockedCached(const QString& userId) const {
    return m_session.blockedUserIdsNotifier.value().contains(userId);
}

// The backend goes first: the in-memory set, the events and the profile cache follow only once the
// row is stored or was there already. A failed insert leaves as a UserFacingError with the Arabic
// prefix, and then nothing local has changed.
QCoro::Task<> SocialGraphApi::blockUser(QString userId) {
    const auto me = m_session.getCurrentUserId();
    if (!me)
        throwBlockFailed(u"لم يتم تسجيل الدخول"_s);
    std::optional<QString> failure;
    QJsonObject row;
    row.insert(u"user_id"_s, *me);
    row.insert(u"blocked_user_id"_s, userId);
    try {
        co_await m_requests->from(blocksTable).insert(row);
    } catch (const supabase::BackendError& e) {
        // Blocked already: the block holds, which is what was asked.
        if (!isUniqueViolation(e))
            failure = ErrorUtils::errorText(e);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (failure)
        throwBlockFailed(*failure);
    // The account may have changed while the insert was under way. The block stands for the old
    // user, but the notifier now belongs to whoever is signed in, so nothing local is touched.
    if (m_session.getCurrentUserId() != me)
        co_return;
    auto blocked = m_session.blockedUserIdsNotifier.value();
    blocked.insert(userId);
    m_session.blockedUserIdsNotifier.set(blocked);
    events().announceBlock(userId, true);
    // The backend ended the follows of both directions with it.
    events().announceRelation(*me, userId);
    events().announceRelation(userId, *me);
    if (m_accounts.profileCache().value().contains(userId)) {
        auto cache = m_accounts.profileCache().value();
        cache.remove(userId);
        m_accounts.profileCache().set(cache);
    }
}

// Unlike blockUser, this lets backend errors pass through as they are. If either removal throws,
// the in-memory set keeps the id and no event goes out. Removing rows that do not exist is no
// error, so calling this for a user who is not blocked succeeds.
QCoro::Task<> SocialGraphApi::unblockUser(QString userId) {
    const auto me = m_session.getCurrentUserId();
    if (!me)
        throw UserFacingError(QStringLiteral("فشل إلغاء الحظر: لم يتم تسجيل الدخول"));
    // One row carries both layouts; a row written in the typed layout alone is lifted too.
    co_await m_requests->from(blocksTable)
        .remove()
        .eq(u"user_id"_s, *me)
        .eq(u"blocked_user_id"_s, userId);
    co_await m_requests->from(blocksTable)
        .remove()
        .eq(u"blocker_id"_s, *me)
        .eq(u"blocked_id"_s, userId)
        .eq(u"blocked_type"_s, u"user"_s);
    if (m_session.getCurrentUserId() != me)
        co_return;
    auto blocked = m_session.blockedUserIdsNotifier.value();
    blocked.remove(userId);
    m_session.blockedUserIdsNotifier.set(blocked);
    events().announceBlock(userId, false);
}

QCoro::Task<QList<FollowPerson>> SocialGraphApi::fetchBlockedUsers() {
    QList<FollowPerson> out;
    if (!m_session.getCurrentUserId())
        co_return out;
    try {
        const auto response = co_await m_requests->rpc(u"get_my_blocked_users"_s);
        for (const auto& row : membersOf(response.data)) {
            if (!row || row->text(u"blocked_user_id").isEmpty())
                continue;
            out.append(FollowPerson::fromProfile(row->text(u"blocked_user_id"),
                                                 row->text(u"created_at"), row->map()));
        }
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "blocked users unreadable:" << ErrorUtils::errorText(e);
        out.clear();
    }
    co_return out;
}

// ---- Mutes ----

QString SocialGraphApi::mutesTable(const QString& kind) {
    // Maps a kind to its table. An unknown kind gives an empty string, which mutedIds and setMuted
    // test before any request, so a caller's text never becomes a table name. A new kind must also
    // be added to ensureMuteCacheOwner.
    if (kind == allMutesKind)
        return u"mute_users"_s;
    if (kind == u"posts"_s)
        return u"mute_post_users"_s;
    if (kind == u"stories"_s)
        return u"mute_story_users"_s;
    if (kind == u"videos"_s)
        return u"mute_video_users"_s;
    return {};
}

QString SocialGraphApi::deviceMutesKey(const QString& userId) const {
    return social_graph_keys::mutesCopy(userId);
}

// Answers from the session's cache if it holds the kind, else from the backend, else from the
// device copy. Signed out or with an unknown kind, the set is empty and no request is made.
QCoro::Task<QSet<QString>> SocialGraphApi::mutedIds(QString kind) {
    const QString table = mutesTable(kind);
    const auto me = m_session.getCurrentUserId();
    if (!me || table.isEmpty())
        co_return QSet<QString>{};
    // Must come before the lookup: the cache is keyed by kind alone, so a set left by another
    // account would otherwise be handed to this one.
    ensureMuteCacheOwner(*me);
    auto& cache = m_session.contentMutedUserIdsCache;
    if (cache.contains(kind))
        co_return cache.value(kind);
    QSet<QString> ids;
    try {
        const auto response =
            co_await m_requests->from(table).select(u"muted_user_id"_s).eq(u"user_id"_s, *me);
        for (const auto& row : membersOf(response.data))
            if (row && !row->text(u"muted_user_id").isEmpty())
                ids.insert(row->text(u"muted_user_id"));
    } catch (const std::exception& e) {
        // The last list the backend confirmed for this user, not cached: the next read asks
        // the backend again.
        qCDebug(lcSocialGraph) << "mutes unreadable, using the device copy:"
                               << ErrorUtils::errorText(e);
        // The copy is one JSON object per user with an array of ids for each kind, for example
        // {"posts":["a","b"]}; setMuted writes it. Missing or broken text becomes an empty object,
        // and a kind not in it gives an empty set.
        const auto text = preferences().getString(deviceMutesKey(*me));
        const QJsonObject copy =
            text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
        for (const QJsonValue& v : copy.value(kind).toArray())
            if (!v.toString().isEmpty())
                ids.insert(v.toString());
        co_return ids;
    }
    // After a change of account these ids are still the answer to the question asked, but caching
    // them would give them to the next user.
    if (m_session.getCurrentUserId() != me)
        co_return ids;
    m_session.contentMutedUserIdsCache.insert(kind, ids);
    co_return ids;
}

// Ties the session's mute cache to one user. When A's sets are cached and B calls, the four kinds
// are removed and B is noted; further calls for B return at once.
void SocialGraphApi::ensureMuteCacheOwner(const QString& userId) {
    if (m_muteCacheOwner == userId)
        return;
    for (const QString& kind : {allMutesKind, u"posts"_s, u"stories"_s, u"videos"_s})
        m_session.contentMutedUserIdsCache.remove(kind);
    m_muteCacheOwner = userId;
}

QCoro::Task<QSet<QString>> SocialGraphApi::getMutedUserIds() {
    co_return co_await mutedIds(allMutesKind);
}

QCoro::Task<QSet<QString>> SocialGraphApi::getContentMutedUserIds(QString kind) {
    if (kind == allMutesKind)
        co_return QSet<QString>{};
    co_return co_await mutedIds(kind);
}

QCoro::Task<bool> SocialGraphApi::isUserMutedByCurrentUser(QString userId) {
    if (userId.isEmpty())
        co_return false;
    co_return (co_await getMutedUserIds()).contains(userId);
}

QCoro::Task<bool> SocialGraphApi::isUserContentMuted(QString userId, QString kind) {
    if (userId.isEmpty())
        co_return false;
    co_return (co_await getContentMutedUserIds(kind)).contains(userId);
}

// Writes to the backend first, then to the cache, the device copy and the listeners. True means
// the backend took the change or held the mute already; false means no signed-in user, an empty
// id, an unknown kind or a failed write, and then no event is sent.
QCoro::Task<bool> SocialGraphApi::setMuted(QString userId, QString kind, bool muted) {
    const QString table = mutesTable(kind);
    const auto me = m_session.getCurrentUserId();
    if (!me || userId.isEmpty() || table.isEmpty())
        co_return false;
    // The set this change applies to: read first, so a list never read stays complete.
    QSet<QString> ids = co_await mutedIds(kind);
    try {
        if (muted) {
            QJsonObject row;
            row.insert(u"user_id"_s, *me);
            row.insert(u"muted_user_id"_s, userId);
            row.insert(u"created_at"_s,
                       QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
            // The inner try lets a duplicate row count as done; any other backend error is thrown
            // on to the outer handler, which answers false.
            try {
                co_await m_requests->from(table).insert(row);
            } catch (const supabase::BackendError& e) {
                if (!isUniqueViolation(e))
                    throw;
            }
        } else {
            co_await m_requests->from(table)
                .remove()
                .eq(u"user_id"_s, *me)
                .eq(u"muted_user_id"_s, userId);
        }
    } catch (const std::exception& e) {
        // A mute the backend did not take is not kept on the device either.
        qCDebug(lcSocialGraph) << "mute not recorded:" << ErrorUtils::errorText(e);
        co_return false;
    }
    // The write was recorded, so the answer is true, but the cache now belongs to another account
    // and is left alone.
    if (m_session.getCurrentUserId() != me)
        co_return true;
    if (muted)
        ids.insert(userId);
    else
        ids.remove(userId);
    m_session.contentMutedUserIdsCache.insert(kind, ids);
    // Read, change one kind, write back: the other kinds in the object must survive. With
    // {"posts":["a"],"videos":["b"]}, muting c for posts leaves videos as it was and gives posts a
    // and c in no fixed order, as they come from a set.
    const auto text = preferences().getString(deviceMutesKey(*me));
    QJsonObject copy = text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    QJsonArray list;
    for (const QString& id : ids)
        list.append(id);
    copy.insert(kind, list);
    preferences().setString(deviceMutesKey(*me),
                            QString::fromUtf8(QJsonDocument(copy).toJson(QJsonDocument::Compact)));
    // Announced last, so that a listener reading the mutes again finds the cache already changed.
    events().announceMute(userId, kind, muted);
    co_return true;
}

QCoro::Task<bool> SocialGraphApi::setUserMutedByCurrentUser(QString userId, bool muted) {
    co_return co_await setMuted(userId, allMutesKind, muted);
}

QCoro::Task<bool> SocialGraphApi::setUserContentMuted(QString userId, QString kind, bool muted) {
    if (kind == allMutesKind)
        co_return false;
    co_return co_await setMuted(userId, kind, muted);
}

// ---- Locked profiles and relations ----

QCoro::Task<std::optional<bool>> SocialGraphApi::profileLockFlag(QString userId) {
    // Three answers: true, false, or nullopt when there is no row, no such column in it, or the
    // read throws. The contains test keeps a missing column from passing as a known answer, so
    // callers can turn to another source.
    try {
        const auto response = co_await m_requests->from(profilesTable)
                                  .select(u"profile_locked"_s)
                                  .eq(u"id"_s, userId)
                                  .maybeSingle();
        if (auto row = JsonRow::from(response.data);
            row && row->map().contains(u"profile_locked"_s))
            co_return row->flag(u"profile_locked");
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "lock flag unreadable:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

// A profile is never locked for its owner, which costs no request. For others the flag on the
// profile row decides; the owner's settings are read only when profileLockFlag has no answer.
QCoro::Task<bool> SocialGraphApi::isProfileLockedForViewer(QString ownerId) {
    const auto me = m_session.getCurrentUserId();
    if (me && *me == ownerId)
        co_return false;
    const std::optional<bool> stored = co_await profileLockFlag(ownerId);
    if (stored)
        co_return *stored;
    try {
        const JsonRow settings = co_await m_options.settings->fetchSettingsForUser(ownerId);
        co_return settings.flag(u"profile_locked");
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "owner settings unreadable:" << ErrorUtils::errorText(e);
    }
    co_return false;
}

QCoro::Task<QList<Post>> SocialGraphApi::filterOutLockedProfilesList(QList<Post> posts) {
    QList<Post> kept;
    for (const Post& post : posts) {
        const QString author = post.userId;
        const bool locked = co_await isProfileLockedForViewer(author);
        if (!locked)
            kept.append(post);
    }
    co_return kept;
}

QCoro::Task<bool> SocialGraphApi::isFollowing(QString otherUserId) {
    try {
        const auto response = co_await m_requests->rpc(
            u"is_following"_s, supabase::RpcArguments().add(u"p_user_id"_s, otherUserId));
        co_return response.data.isBool() && response.data.toBool();
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "follow relation unreadable:" << ErrorUtils::errorText(e);
    }
    co_return false;
}

// Here the other user stands in follower_id and the signed-in one in following_id. Passing false
// makes an unreadable pair count as no follow, the opposite of blockExists.
QCoro::Task<bool> SocialGraphApi::isFollowedBy(QString otherUserId) {
    const auto me = m_session.getCurrentUserId();
    if (!me)
        co_return false;
    co_return co_await pairExists(followersTable, u"follower_id"_s, otherUserId, u"following_id"_s,
                                  *me, false);
}

// ---- Directory and suggestions ----

QCoro::Task<QSet<QString>> SocialGraphApi::currentBlockedSet() {
    // An empty set does not tell "nobody blocked" from "not loaded yet", so only then are the ids
    // fetched through the session; a filled set is used as it is.
    QSet<QString> blocked = m_session.blockedUserIdsNotifier.value();
    if (blocked.isEmpty()) {
        // The facade's read is not this API's: its caller goes on with this API, which may
        // have gone with its root meanwhile.
        const supabase::RequestScope requests = m_requests.scope();
        const QStringList ids = co_await m_session.blockedUserIds();
        if (requests.ended())
            throw CancelledError();
        blocked = QSet<QString>(ids.begin(), ids.end());
    }
    co_return blocked;
}

// Does not catch: a failed read leaves to the caller. fetchUsersPaginated turns it into an empty
// page, while fetchUsers, searchUsers and fetchFollowSuggestions pass it on.
QCoro::Task<QSet<QString>> SocialGraphApi::followedIds(QString me) {
    QSet<QString> ids;
    const auto response = co_await m_requests->from(followersTable)
                              .select(u"following_id"_s)
                              .eq(u"follower_id"_s, me);
    for (const auto& row : membersOf(response.data))
        if (row)
            ids.insert(row->text(u"following_id"));
    co_return ids;
}

QCoro::Task<DirectoryPage> SocialGraphApi::fetchUsersPaginated(int pageSize) {
    return fetchUsersPaginated(pageSize, DirectoryCursor{});
}

// Pages by cursor rather than by offset: rows run from newest to oldest by created_at, then id,
// and each page starts after the last row of the one before. Profiles created between two calls
// therefore shift nothing. Signed out, it throws; a failed read gives an empty page that keeps the
// given cursor.
QCoro::Task<DirectoryPage> SocialGraphApi::fetchUsersPaginated(int pageSize,
                                                               DirectoryCursor after) {
    const auto me = api::canonicalUserId(m_session);
    if (!me)
        throwSignedOut();
    DirectoryPage page;
    page.next = after;
    const auto time = cursorTime(after.createdAt);
    const QUuid id = QUuid::fromString(after.id);
    // Both halves of the cursor go into a filter text, so each must parse: the time through
    // cursorTime, the id as a UUID. A given cursor that fails ends the list instead of starting
    // again from the top.
    if (after.isValid() && (!time || id.isNull())) {
        qCDebug(lcSocialGraph) << "directory page unreadable:" << u"unusable directory cursor"_s;
        page.hasMore = false;
        co_return page;
    }
    try {
        const QSet<QString> blocked = co_await currentBlockedSet();
        auto query = m_requests->from(profilesTable)
                         .select(directoryColumns)
                         .neq(u"id"_s, *me)
                         .order(u"created_at"_s, {.ascending = false})
                         .order(u"id"_s, {.ascending = false})
                         .limit(pageSize);
        if (after.isValid()) {
            // With a cursor of time T and id 5 this asks for rows older than T, or of time T with
            // an id below 5. Without the second half, profiles created at the same instant could
            // be lost at a page border.
            query.or_(u"created_at.lt.%1,and(created_at.eq.%1,id.lt.%2)"_s.arg(
                *time, id.toString(QUuid::WithoutBraces)));
        }
        const auto response = co_await query;
        const QSet<QString> followed = co_await followedIds(*me);
        const QDateTime since = newMemberSince(QDateTime::currentDateTimeUtc());
        const auto rows = membersOf(response.data);
        for (const auto& row : rows) {
            if (!row)
                continue;
            // Moves on before the row is filtered. Otherwise a page ending in blocked users would
            // leave the cursor short and the next page would bring them again.
            page.next = {row->text(u"created_at"), row->text(u"id")};
            auto user = DirectoryUser::fromMap(row->map(), since);
            if (!user || blocked.contains(user->id))
                continue;
            user->isFollowing = followed.contains(user->id);
            page.users.append(*user);
        }
        // Counts the rows read, not the users kept: 20 rows for a pageSize of 20 with 3 blocked
        // give 17 users and still more to come. If the table ends exactly there, the next page is
        // empty and says so.
        page.hasMore = rows.size() == pageSize;
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "directory page unreadable:" << ErrorUtils::errorText(e);
        page.users.clear();
        page.hasMore = false;
        page.next = after;
    }
    co_return page;
}

QCoro::Task<QList<DirectoryUser>> SocialGraphApi::fetchUsers(int maxUsers) {
    const auto me = api::canonicalUserId(m_session);
    if (!me)
        throwSignedOut();
    const QSet<QString> blocked = co_await currentBlockedSet();
    const QSet<QString> followed = co_await followedIds(*me);
    const QDateTime since = newMemberSince(QDateTime::currentDateTimeUtc());
    QList<DirectoryUser> users;
    constexpr int pageSize = 100;
    // range takes both ends as included, hence the minus one: a maxUsers of 250 reads rows 0-99,
    // 100-199 and 200-249. maxUsers limits the rows read, so with blocked users among them fewer
    // come back.
    for (int from = 0; from < maxUsers; from += pageSize) {
        const supabase::OrderOptions descending{.ascending = false};
        const auto response = co_await m_requests->from(profilesTable)
                                  .select(directoryColumns)
                                  .neq(u"id"_s, *me)
                                  .order(u"created_at"_s, descending)
                                  .order(u"id"_s, descending)
                                  .range(from, std::min(from + pageSize, maxUsers) - 1);
        const auto rows = membersOf(response.data);
        for (const auto& row : rows) {
            auto user = row ? DirectoryUser::fromMap(row->map(), since) : std::nullopt;
            if (!user || blocked.contains(user->id))
                continue;
            user->isFollowing = followed.contains(user->id);
            users.append(*user);
        }
        // A short page is the last one, which saves a request that would bring nothing.
        if (rows.size() < pageSize)
            break;
    }
    // Brings new members to the front. The sort must be stable, or each group would lose its order
    // from newest to oldest.
    std::stable_sort(
        users.begin(), users.end(),
        [](const DirectoryUser& a, const DirectoryUser& b) { return a.isNewUser && !b.isNewUser; });
    co_return users;
}

QCoro::Task<QList<DirectoryUser>> SocialGraphApi::usersMatching(QString column, QString pattern,
                                                                QString me, int limit) {
    supabase::PostgrestFilterBuilder query =
        m_requests->from(profilesTable).select(directoryColumns);
    query.neq(u"id"_s, me).ilike(column, pattern).limit(limit);
    const supabase::PostgrestResponse response = co_await query;
    co_return listFromRows<DirectoryUser>(response.data);
}

QCoro::Task<QList<DirectoryUser>> SocialGraphApi::searchUsers(QString query, int limit) {
    const auto me = api::canonicalUserId(m_session);
    if (!me)
        throwSignedOut();
    QString text = query.trimmed();
    if (text.startsWith(u'@'))
        text = text.mid(1);
    QList<DirectoryUser> out;
    if (text.isEmpty() || limit <= 0)
        co_return out;
    const QSet<QString> blocked = m_session.blockedUserIdsNotifier.value();
    const QSet<QString> followed = co_await followedIds(*me);
    QSet<QString> seen;
    // Two passes, the text first and then anywhere; each reads the user name and the name
    // apart, so the text never enters a filter expression. "*" reaches the backend as one
    // wildcard character, so every row is checked for the text itself.
    const QString escaped = LikePattern::escaped(text);
    // The order of the reads is the ranking: user names starting with the text, names starting
    // with it, then user names and names containing it.
    for (const bool first : {true, false}) {
        const QString pattern = first ? QString(escaped + u'*') : QString(u'*' + escaped + u'*');
        for (const QString& column : {u"username"_s, u"name"_s}) {
            if (out.size() >= limit)
                break;
            const QList<DirectoryUser> rows = co_await usersMatching(column, pattern, *me, limit);
            for (DirectoryUser u : rows) {
                const QString value = column == u"name"_s ? u.name : u.username;
                // Compares without regard to case, as ilike does. Searching for a*b may bring axb
                // from the backend, which neither starts with the text nor contains it and is
                // dropped.
                const bool matches = first ? value.startsWith(text, Qt::CaseInsensitive)
                                           : value.contains(text, Qt::CaseInsensitive);
                // seen keeps a user found by both columns or in both passes at the first, better
                // place.
                if (!matches || seen.contains(u.id) || blocked.contains(u.id) ||
                    out.size() >= limit)
                    continue;
                seen.insert(u.id);
                u.isFollowing = followed.contains(u.id);
                out.append(u);
            }
        }
    }
    co_return out;
}

QCoro::Task<QList<DirectoryUser>> SocialGraphApi::fetchFollowSuggestions() {
    const auto me = api::canonicalUserId(m_session);
    if (!me)
        co_return QList<DirectoryUser>{};
    const auto response = co_await m_requests->rpc(
        u"suggest_follows"_s, supabase::RpcArguments().add(u"p_user"_s, *me).add(u"p_limit"_s, 10));
    // The answer may be the array itself or an object that holds it under data; both end as the
    // same rows.
    QJsonValue rows = response.data;
    if (rows.isObject())
        rows = rows.toObject().value(u"data"_s);
    QList<DirectoryUser> out = listFromRows<DirectoryUser>(rows);
    if (!out.isEmpty())
        co_return out;
    // Nobody ranked: the first profiles the user does not follow yet.
    const QSet<QString> followed = co_await followedIds(*me);
    // Reads 20 profiles to have spare ones, as followed users are dropped afterwards: with 12 of
    // them followed, 8 are left. At most 10 are kept, the same number as p_limit above. No order
    // is asked for.
    const auto fallback = co_await m_requests->from(profilesTable)
                              .select(u"id,name,username,avatar_url,bio,is_verified,"
                                      "is_gold_verified,created_at"_s)
                              .neq(u"id"_s, *me)
                              .limit(20);
    for (const DirectoryUser& u : listFromRows<DirectoryUser>(fallback.data))
        if (!followed.contains(u.id) && out.size() < 10)
            out.append(u);
    co_return out;
}

QCoro::Task<QList<DirectoryUser>> SocialGraphApi::getSuggestedUsersForNewUser() {
    QList<DirectoryUser> fresh, older;
    try {
        const auto response = co_await m_requests->rpc(
            u"suggest_follows_for_new_user"_s, supabase::RpcArguments().add(u"p_limit"_s, 50));
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-2592000);
        QList<DirectoryUser> users = listFromRows<DirectoryUser>(response.data);
        shuffleList(users);
        for (const DirectoryUser& u : users) {
            // since lies 2592000 seconds, that is 30 days, back. Accounts younger than that go
            // before the older ones, and one whose creation time cannot be read counts as young.
            // The shuffle comes before the split, so the order within both groups is random.
            const QDateTime created = QDateTime::fromString(u.createdAt, Qt::ISODateWithMs);
            (!created.isValid() || created > since ? fresh : older).append(u);
        }
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "suggestions for a new user unreadable:"
                               << ErrorUtils::errorText(e);
        co_return QList<DirectoryUser>{};
    }
    co_return fresh + older;
}

// ---- Dismissed suggestions ----

QStringList SocialGraphApi::deviceDismissals(const QString& userId) const {
    return preferences()
        .getStringList(social_graph_keys::dismissedSuggestions(userId))
        .value_or(QStringList{});
}

// Cuts from the front, so it relies on lists running from oldest to newest: dismissSuggestion
// appends and getDismissedSuggestions reads in ascending order. With a cap of 3, a b c d would
// become b c d.
void SocialGraphApi::setDeviceDismissals(const QString& userId, QStringList ids) {
    // The newest stay: a dismissal this old has long left the suggestions anyway.
    if (ids.size() > social_graph_keys::kDismissedSuggestionsCap)
        ids = ids.mid(ids.size() - social_graph_keys::kDismissedSuggestionsCap);
    preferences().setStringList(social_graph_keys::dismissedSuggestions(userId), ids);
}

QCoro::Task<QStringList> SocialGraphApi::getDismissedSuggestions() {
    const auto me = m_session.getCurrentUserId();
    if (!me)
        co_return QStringList{};
    QStringList ids;
    try {
        const supabase::OrderOptions ascending{.ascending = true};
        const auto response = co_await m_requests->from(dismissedSuggestionsTable)
                                  .select(u"dismissed_user_id"_s)
                                  .eq(u"user_id"_s, *me)
                                  .order(u"created_at"_s, ascending)
                                  .order(u"id"_s, ascending);
        for (const auto& row : membersOf(response.data))
            if (row && !row->text(u"dismissed_user_id").isEmpty())
                ids.append(row->text(u"dismissed_user_id"));
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "dismissed suggestions unreadable, using the device copy:"
                               << ErrorUtils::errorText(e);
        co_return deviceDismissals(*me);
    }
    // Writes still on their way are part of the list the user sees.
    if (!m_dismissalWrites.isIdle())
        co_return deviceDismissals(*me);
    // Reached only with no write pending, so the backend list can replace the copy without
    // dropping a fresh dismissal. The copy is cut to the cap, the returned list is not.
    if (m_session.getCurrentUserId() == me)
        setDeviceDismissals(*me, ids);
    co_return ids;
}

// Changes the device copy before the backend is asked, so a read made while the write is pending
// already sees it. The result tells only whether the backend holds the dismissal; on false the
// device copy is not rolled back. Dismissing oneself is refused.
QCoro::Task<bool> SocialGraphApi::dismissSuggestion(QString userId) {
    const auto me = m_session.getCurrentUserId();
    if (!me || userId.isEmpty() || userId == *me)
        co_return false;
    QStringList ids = deviceDismissals(*me);
    if (!ids.contains(userId)) {
        ids.append(userId);
        setDeviceDismissals(*me, ids);
    }
    // Named, not temporaries of the awaiting expression: g++ 12 destroys those twice.
    auto step = [this, owner = *me, userId] { return writeDismissal(owner, userId, true); };
    // The step holds copies of owner and userId, so a write that starts late still goes to the
    // account that asked, whoever is signed in by then.
    auto written = m_dismissalWrites.run(std::move(step));
    const bool recorded = co_await std::move(written);
    co_return recorded;
}

QCoro::Task<bool> SocialGraphApi::undoDismissSuggestion(QString userId) {
    const auto me = m_session.getCurrentUserId();
    if (!me || userId.isEmpty())
        co_return false;
    QStringList ids = deviceDismissals(*me);
    if (ids.removeAll(userId) > 0)
        setDeviceDismissals(*me, ids);
    // Named, not temporaries of the awaiting expression: g++ 12 destroys those twice.
    auto step = [this, owner = *me, userId] { return writeDismissal(owner, userId, false); };
    // The removal goes to the backend even if the device copy did not hold the id, since the
    // backend may know a dismissal that this device does not.
    auto written = m_dismissalWrites.run(std::move(step));
    const bool recorded = co_await std::move(written);
    co_return recorded;
}

QCoro::Task<bool> SocialGraphApi::writeDismissal(QString me, QString userId, bool dismissed) {
    try {
        // Built apart: g++ 12 cannot keep a braced list alive across the suspension.
        QJsonObject row;
        row.insert(u"user_id"_s, me);
        row.insert(u"dismissed_user_id"_s, userId);
        if (dismissed)
            co_await m_requests->from(dismissedSuggestionsTable).insert(row);
        else
            co_await m_requests->from(dismissedSuggestionsTable)
                .remove()
                .eq(u"user_id"_s, me)
                .eq(u"dismissed_user_id"_s, userId);
    } catch (const supabase::BackendError& e) {
        // Dismissed already: what was asked holds.
        if (dismissed && isUniqueViolation(e))
            co_return true;
        qCDebug(lcSocialGraph) << "dismissal change not recorded:" << ErrorUtils::errorText(e);
        co_return false;
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "dismissal change not recorded:" << ErrorUtils::errorText(e);
        co_return false;
    }
    co_return true;
}

// ---- Relation reads for pickers and fan-out ----

QCoro::Task<QList<PickerUser>> SocialGraphApi::fetchFollowersOf(QString userId) {
    // The select embeds the profile linked by the named foreign key into each row, so one request
    // brings pairs and profiles together. A row that cannot be read still gives an entry, made
    // from an empty object, so the list is as long as the answer. Errors pass to the caller.
    const auto response =
        co_await m_requests->from(followersTable)
            .select(
                u"follower:profiles!followers_follower_id_fkey(id,name,avatar_url,created_at)"_s)
            .eq(u"following_id"_s, userId);
    QList<PickerUser> out;
    for (const auto& row : membersOf(response.data))
        out.append(PickerUser::fromMap(row ? row->object(u"follower") : QJsonObject()));
    co_return out;
}

// Two reads: the ids on the other side of the user's pairs, then their profiles. true gives those
// the user follows, false those who follow the user; only the column names and the Arabic prefix
// change.
QCoro::Task<QList<PickerUser>> SocialGraphApi::pickerList(bool following) {
    const QString prefix = following ? u"خطأ في جلب المتابَعين: "_s : u"خطأ في جلب المتابعين: "_s;
    std::optional<QString> failure;
    QList<PickerUser> out;
    const auto me = m_session.getCurrentUserId();
    if (!me)
        throw UserFacingError(prefix + u"لم يتم تسجيل الدخول"_s);
    try {
        const QString mine = following ? u"follower_id"_s : u"following_id"_s;
        const QString theirs = following ? u"following_id"_s : u"follower_id"_s;
        const auto pairs = co_await m_requests->from(followersTable).select(theirs).eq(mine, *me);
        QJsonArray ids;
        for (const auto& row : membersOf(pairs.data)) {
            const auto id = row ? row->maybeText(theirs) : std::nullopt;
            // One pair without an id makes the whole call throw instead of returning a shorter
            // list.
            if (!id || id->isEmpty()) {
                failure = u"a follow pair without its user"_s;
                break;
            }
            ids.append(*id);
        }
        if (!failure && !ids.isEmpty()) {
            const auto profiles = co_await m_requests->from(profilesTable)
                                      .select(u"id,name,username,avatar_url"_s)
                                      .in(u"id"_s, ids);
            for (const auto& row : membersOf(profiles.data))
                if (row)
                    out.append(PickerUser::fromMap(row->map()));
        }
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (failure)
        throw UserFacingError(prefix + *failure);
    co_return out;
}

QCoro::Task<QList<PickerUser>> SocialGraphApi::fetchFollowingUsers() {
    co_return co_await pickerList(true);
}

QCoro::Task<QList<PickerUser>> SocialGraphApi::fetchFollowersUsers() {
    co_return co_await pickerList(false);
}

QCoro::Task<> SocialGraphApi::gatherIds(QSet<QString>& into, QString table, QString column,
                                        QString filterColumn, QString me, bool acceptedOnly) {
    // Adds to the caller's set and never clears it, so calls for several tables build a union.
    // into is a reference: the caller must keep the set alive until the task ends, which
    // fetchMutualFollowers does by awaiting at once.
    auto query = m_requests->from(table).select(column).eq(filterColumn, me);
    if (acceptedOnly)
        query.eq(u"status"_s, u"accepted"_s);
    const auto response = co_await query;
    for (const auto& row : membersOf(response.data))
        if (row && !row->text(column).isEmpty())
            into.insert(row->text(column));
}

QCoro::Task<QList<PickerUser>> SocialGraphApi::fetchMutualFollowers() {
    QList<PickerUser> out;
    const auto me = m_session.getCurrentUserId();
    if (!me)
        co_return out;
    QSet<QString> followed, followers;
    // Both tables count: follows for what the pairs have not caught up with, and the pairs
    // for what follows no longer holds. A failed read keeps what was gathered before it.
    const QStringList tables{u"follows"_s, followersTable};
    for (const QString& table : tables) {
        const bool accepted = table == u"follows"_s;
        try {
            // The two calls swap the columns: first whom the user follows, then who follows the
            // user. Only the table follows has its status checked, as accepted is false for the
            // other one.
            co_await gatherIds(followed, table, u"following_id"_s, u"follower_id"_s, *me, accepted);
            co_await gatherIds(followers, table, u"follower_id"_s, u"following_id"_s, *me,
                               accepted);
        } catch (const std::exception& e) {
            qCDebug(lcSocialGraph)
                << table << "unreadable for mutuals:" << ErrorUtils::errorText(e);
        }
    }
    // Followed a, b, c and followers b, c, d give b and c. As each set is a union over both
    // tables, the two directions may come from different tables.
    const QSet<QString> mutual = followed & followers;
    if (mutual.isEmpty())
        co_return out;
    try {
        const supabase::OrderOptions ascending{.ascending = true};
        const auto response =
            co_await m_requests->from(profilesTable)
                .select(u"id,name,username,avatar_url"_s)
                .in(u"id"_s, QJsonArray::fromStringList(QStringList(mutual.begin(), mutual.end())))
                .order(u"name"_s, ascending)
                .limit(200);
        for (const auto& row : membersOf(response.data)) {
            if (!row)
                continue;
            PickerUser u = PickerUser::fromMap(row->map());
            if (u.name.isEmpty())
                u.name = FollowPerson::fallbackName();
            out.append(u);
        }
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "mutual followers unreadable:" << ErrorUtils::errorText(e);
        out.clear();
    }
    co_return out;
}

QCoro::Task<PrivacySettings> SocialGraphApi::getOtherUserPrivacySettings(QString userId) {
    // Three ways out: a row from the function gives the settings it holds, a failed call gives
    // empty ones, and only a call that worked but whose first row is missing or unreadable goes on
    // to the lock flag.
    try {
        const auto response = co_await m_requests->rpc(
            u"get_privacy_settings"_s, supabase::RpcArguments().add(u"p_user_id"_s, userId));
        const auto rows = membersOf(response.data);
        if (!rows.isEmpty() && rows.first())
            co_return PrivacySettings::fromMap(rows.first()->map());
    } catch (const std::exception& e) {
        qCDebug(lcSocialGraph) << "privacy settings unreadable:" << ErrorUtils::errorText(e);
        co_return PrivacySettings{};
    }
    const std::optional<bool> stored = co_await profileLockFlag(userId);
    // The test is whether a flag is known, not its value: a stored false still goes through
    // lockedOnly, while an unknown flag leaves every switch unset.
    co_return stored ? PrivacySettings::lockedOnly(*stored) : PrivacySettings{};
}

} // namespace halvio
