/*
 * Turns loosely typed backend rows into values the community APIs can rely on, and runs two short
 * queries for them. The readers never fail on a missing or mistyped value: they answer with empty
 * text, none or a default. Both queries stop before sending anything when their preconditions do
 * not hold, and let backend errors reach the caller.
 */
#include "app/communities/community_rows.h"

#include "app/communities/communities_tables.h"
#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"

#include <QUuid>

using namespace Qt::StringLiterals;
using namespace halvio::communities_tables;

namespace halvio::community_rows {

// Lets an id or name stored as a number pass as text: 42 gives "42". A number that is not whole
// gives "0", because toInteger falls back to zero; null, booleans, arrays and objects give empty
// text.
QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

// Stricter than `textOf`: a number counts as none, while an empty string is still a value.
std::optional<QString> optionalTextOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

// Surrounding spaces, braces and upper case are accepted and normalised away, so equal ids compare
// equal as strings. The all-zero id counts as none.
std::optional<QString> uuidOf(const QString& text) {
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

// The two codes are the SQLSTATEs of PL/pgSQL's raise_exception and no_data_found. Anything else
// goes on as a BackendError, so callers can still inspect its code.
void rethrowWorded(const supabase::BackendError& e) {
    if (e.code == u"P0001" || e.code == u"P0002")
        throw UserFacingError(e.message);
    throw e;
}

// Each candidate is trimmed before the test, so a full name of spaces falls through to the next
// key.
QString displayName(const QJsonObject& profile) {
    for (const QString& key : {u"full_name"_s, u"name"_s, u"username"_s}) {
        const QString v = textOf(profile.value(key)).trimmed();
        if (!v.isEmpty())
            return v;
    }
    return u"مستخدم"_s;
}

// `name` is filled for every non-empty row. Another key missing from the row is missing here too,
// since QJsonObject drops a key given an undefined value.
QJsonObject profileSummary(const QJsonObject& p) {
    if (p.isEmpty())
        return {};
    return {{u"id"_s, p.value(u"id"_s)},
            {u"name"_s, displayName(p)},
            {u"username"_s, p.value(u"username"_s)},
            {u"avatar_url"_s, p.value(u"avatar_url"_s)}};
}

QCoro::Task<std::optional<Community>> readCommunity(supabase::RequestScope requests,
                                                    QString communityId) {
    const auto id = uuidOf(communityId);
    if (!id)
        co_return std::nullopt;
    const supabase::PostgrestFilterBuilder query =
        requests.from(kCommunities).select(kCommunityColumns).eq(u"id"_s, *id).maybeSingle();
    const auto answer = co_await query.execute();
    const QJsonObject row = answer.data.toObject();
    // No matching row arrives as data that is not an object, which toObject turns into an empty
    // one.
    if (row.isEmpty())
        co_return std::nullopt;
    co_return Community::fromMap(row);
}

QCoro::Task<> notifyJoin(supabase::RequestScope requests, JoinNotice notice, QString communityId) {
    const auto me = api::canonicalUserId(requests.client());
    // Calling an empty std::function would throw, so a missing notice ends here, before a query is
    // spent on it.
    if (!me || !notice)
        co_return;
    const supabase::PostgrestFilterBuilder query = requests.from(kCommunities)
                                                       .select(u"id,owner_id,name"_s)
                                                       .eq(u"id"_s, communityId)
                                                       .maybeSingle();
    const auto answer = co_await query.execute();
    const QJsonObject row = answer.data.toObject();
    const QString owner = textOf(row.value(u"owner_id"_s));
    // The comparison is by exact text, which is why the user's id is taken in canonical form. A
    // row not found has no owner and ends here as well.
    if (owner.isEmpty() || owner == *me)
        co_return;
    // The default stands in only for a name that is not text; an empty name is passed on as it is.
    const QString name = optionalTextOf(row.value(u"name"_s)).value_or(u"المجتمع"_s);
    co_await notice(communityId, name, owner, *me);
}

} // namespace halvio::community_rows
