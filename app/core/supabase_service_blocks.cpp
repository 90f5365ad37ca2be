/*
 * Works out which users and communities are blocked for the signed-in user and publishes them as
 * sets in two notifiers. The load methods call the id readers, which query the backend in more
 * than one row layout and log a failed query instead of passing it on. User ids are gathered from
 * both layouts, while community ids come from the first query that succeeds. After the read, a
 * loader checks that the same session is still current before it touches its notifier. User blocks
 * are then merged with changes made in the meantime, whereas the community set is replaced as a
 * whole.
 */
#include "app/core/supabase_service.h"

#include "app/core/api_calls.h"
#include "app/core/core_logging.h"
#include "app/core/error_utils.h"
#include "platform/supabase/request_owner.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Ids may arrive as text or as numbers. With 17 digits a whole number such as 42 becomes "42" and
// larger ones keep their digits instead of being rounded to the default six. Other types, null
// included, give an empty text, which the callers leave out.
QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

} // namespace

QCoro::Task<QStringList> SupabaseService::blockedUserIds() {
    // The reads end with the facade (another client's goes with its root), and so does this.
    const supabase::RequestScope& backend = m_requests->scope();
    const auto uid = getCurrentUserId();
    if (!uid)
        co_return QStringList{};
    QStringList out;
    // Both queries can return the same person, so repeated ids are dropped here and the order of
    // first appearance is kept.
    auto add = [&out](const QString& id) {
        if (!id.isEmpty() && !out.contains(id))
            out.append(id);
    };
    // Each query has its own try, so that a table lacking one layout still yields the ids of the
    // other.
    try {
        const auto rows = co_await backend.from(u"blocks"_s)
                              .select(u"blocked_id"_s)
                              .eq(u"blocker_id"_s, *uid)
                              .eq(u"blocked_type"_s, u"user"_s);
        for (const QJsonValue& row : rows.data.toArray())
            add(textOf(row.toObject().value(u"blocked_id"_s)));
    } catch (const std::exception& e) {
        qCDebug(lcService) << "typed block rows unreadable:" << ErrorUtils::errorText(e);
    }
    // The id goes inside a filter expression, so only a well-formed one is used.
    if (!QUuid::fromString(*uid).isNull()) {
        try {
            // arg() fills both places of %1 with the same id, so the filter finds rows where the
            // user stands on either side.
            const QString filter = u"user_id.eq.%1,blocked_user_id.eq.%1"_s.arg(
                QUuid::fromString(*uid).toString(QUuid::WithoutBraces));
            const auto rows =
                co_await backend.from(u"blocks"_s).select(u"user_id,blocked_user_id"_s).or_(filter);
            for (const QJsonValue& v : rows.data.toArray()) {
                const QJsonObject row = v.toObject();
                const QString blocker = textOf(row.value(u"user_id"_s));
                const QString blocked = textOf(row.value(u"blocked_user_id"_s));
                // A block hides both people from each other: for a row in which A blocked B, A's
                // list gets B and B's list gets A.
                if (blocker == *uid)
                    add(blocked);
                if (blocked == *uid)
                    add(blocker);
            }
        } catch (const std::exception& e) {
            qCDebug(lcService) << "block pairs unreadable:" << ErrorUtils::errorText(e);
        }
    }
    co_return out;
}

QCoro::Task<> SupabaseService::loadBlockedUsersCache() {
    try {
        const auto uid = getCurrentUserId();
        // The session mark, the user id and the present set are all taken before the read
        // suspends; taken later they could not show what changed while it ran.
        const auto stillSignedIn = m_signedOutGeneration.current();
        const QSet<QString> before = blockedUserIdsNotifier.value();
        const QStringList ids = co_await blockedUserIds();
        // A read that finishes after a sign-out or a switch belongs to the session before.
        if (!stillSignedIn || getCurrentUserId() != uid)
            co_return;
        // Blocks and unblocks made while the read ran stay, whether it saw them or not.
        const QSet<QString> now = blockedUserIdsNotifier.value();
        // Example: before is {1, 2}, now is {2, 3} and the read gave {1, 2, 4}. Adding the new
        // block 3 and taking away the lifted block 1 leaves {2, 3, 4}. The inner copies are needed
        // because subtract() changes the set it is called on. If nothing changed meanwhile, the
        // result is just what was read.
        QSet<QString> merged(ids.begin(), ids.end());
        merged.unite(QSet<QString>(now).subtract(before));
        merged.subtract(QSet<QString>(before).subtract(now));
        blockedUserIdsNotifier.set(merged);
    } catch (const std::exception& e) {
        qCDebug(lcService) << "blocked users cache kept:" << ErrorUtils::errorText(e);
    }
}

// Tries three sources in turn and returns the first that answers, even if it holds no rows; the
// next one is asked only after an exception. When signed out, or when all three fail, the list is
// empty.
QCoro::Task<QStringList> SupabaseService::blockedCommunityIds() {
    const supabase::RequestScope& backend = m_requests->scope();
    const auto uid = getCurrentUserId();
    if (!uid)
        co_return QStringList{};
    auto collect = [](const QJsonValue& data, const QString& column) {
        QStringList ids;
        for (const QJsonValue& row : data.toArray()) {
            const QString id = textOf(row.toObject().value(column));
            // A JSON null is already an empty text by now; the second test drops ids stored as the
            // word "null".
            if (!id.isEmpty() && id != u"null"_s)
                ids.append(id);
        }
        return ids;
    };
    try {
        const auto rows = co_await backend.from(u"blocked_communities"_s)
                              .select(u"community_id"_s)
                              .eq(u"user_id"_s, *uid);
        co_return collect(rows.data, u"community_id"_s);
    } catch (const std::exception& e) {
        qCDebug(lcService) << "blocked communities unreadable:" << ErrorUtils::errorText(e);
    }
    try {
        const auto rows = co_await backend.from(u"blocks"_s)
                              .select(u"blocked_id"_s)
                              .eq(u"blocker_id"_s, *uid)
                              .eq(u"blocked_type"_s, u"community"_s);
        co_return collect(rows.data, u"blocked_id"_s);
    } catch (const std::exception& e) {
        qCDebug(lcService) << "community block rows unreadable:" << ErrorUtils::errorText(e);
    }
    // Differs from the query before it only in the column that names the blocking user: user_id
    // instead of blocker_id.
    try {
        const auto rows = co_await backend.from(u"blocks"_s)
                              .select(u"blocked_id"_s)
                              .eq(u"user_id"_s, *uid)
                              .eq(u"blocked_type"_s, u"community"_s);
        co_return collect(rows.data, u"blocked_id"_s);
    } catch (const std::exception& e) {
        qCDebug(lcService) << "community block pairs unreadable:" << ErrorUtils::errorText(e);
    }
    co_return QStringList{};
}

QCoro::Task<> SupabaseService::loadBlockedCommunitiesCache() {
    try {
        const auto uid = getCurrentUserId();
        const auto stillSignedIn = m_signedOutGeneration.current();
        const QStringList ids = co_await blockedCommunityIds();
        // The id is compared as well as the session mark, so a list read for one account is not
        // published under another.
        if (!stillSignedIn || getCurrentUserId() != uid)
            co_return;
        // Building a set drops repeated ids, which the reader does not filter out itself.
        blockedCommunityIdsNotifier.set(QSet<QString>(ids.begin(), ids.end()));
    } catch (const std::exception& e) {
        qCDebug(lcService) << "blocked communities cache kept:" << ErrorUtils::errorText(e);
    }
}

} // namespace halvio
