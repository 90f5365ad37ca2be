/*
 * Runs the backend calls for levels, statistics, medals and verification as coroutines, and turns
 * the JSON answers into plain values or typed records. The statistics and granted-medal reads
 * first bring the given user id into canonical form, while calls on behalf of the signed-in user
 * take the id from requireUser, which throws before anything is sent. Queries go through
 * m_requests; the change subscription uses m_client directly. Totals are added up here from the
 * rows that came back. Failures leave as exceptions, which reach the caller when it awaits the
 * task.
 */
#include "app/awards/awards_api.h"

#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kProfiles = u"profiles"_s;
const QString kPosts = u"posts"_s;
const QString kMedalRequests = u"medal_requests"_s;
const QString kUserMedals = u"user_medals"_s;
// The error text in rejectionReason spells this number out, so the two must change together.
constexpr int kReasonLimit = 500;

// A missing or null column counts as 0, so the fields of an absent profile row read as zeros too.
// Text such as "12" throws instead of passing as 0. The value goes through a double and the cast
// drops a fraction: 3.7 becomes 3.
qint64 awardsIntegerField(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isUndefined() || v.isNull())
        return 0;
    if (!v.isDouble())
        throw std::invalid_argument("not a number: " + key.toStdString());
    return qint64(v.toDouble());
}

// Gives lowercase hex with hyphens and no braces, so different spellings of one id lead to the
// same filter. Text that does not parse yields a null id and is refused here, before a query is
// built.
QString awardsCanonicalId(const QString& userId) {
    const QUuid id = QUuid::fromString(userId);
    if (id.isNull())
        throw supabase::BackendError(supabase::BackendError::Kind::Client, 0, u"not a user id"_s);
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

// The client is held by reference and must outlive this object.
AwardsApi::AwardsApi(supabase::SupabaseClient& client)
    : m_client(client)
    , m_requests(client) {}

std::optional<QString> AwardsApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// Built locally, without asking the backend: no current user means a 401 error whose text asks for
// sign-in.
QString AwardsApi::requireUser() const {
    const std::optional<QString> me = currentUserId();
    if (!me)
        throw supabase::BackendError(supabase::BackendError::Kind::Client, 401,
                                     u"يجب تسجيل الدخول أولاً"_s);
    return *me;
}

// One unreadable value abandons the whole sum, because skipping it would give a total that is
// quietly too low. Null and missing values add 0: 5, null and 7 give 12, and no rows give 0.
qint64 AwardsApi::sumColumn(const QJsonArray& rows, const QString& column) {
    qint64 sum = 0;
    for (const QJsonValue& row : rows)
        sum += awardsIntegerField(row.toObject(), column);
    return sum;
}

// The id is passed on as given, not in canonical form. It is taken by value so that the coroutine
// owns it while suspended.
QCoro::Task<LevelCounts::Counts> AwardsApi::fetchLevelCounts(QString userId) {
    co_return co_await LevelCounts::getUserLevelStats(m_requests, userId);
}

QCoro::Task<QMap<QString, qint64>> AwardsApi::getUserStatsOverview(QString userId) {
    const QString id = awardsCanonicalId(userId);
    // The builder is a named local, so it lives in the coroutine frame until the answer has
    // arrived.
    auto profileQuery = m_requests->from(kProfiles)
                            .select(u"followers_count,following_count"_s)
                            .eq(u"id"_s, id)
                            .maybeSingle();
    // With maybeSingle a user without a profile row is not an error; the row below is then empty
    // and both follower counts become 0.
    const auto profile = co_await profileQuery;
    const QJsonObject row = profile.data.toObject();
    auto postsQuery =
        m_requests->from(kPosts)
            .select(u"likes_count,dislikes_count,comments_count,shares_count,views_count,"
                    u"copies_count"_s)
            .eq(u"user_id"_s, id);
    const auto posts = co_await postsQuery;
    // toArray would turn any other answer into an empty list, and that into believable zeros, so
    // the shape is checked first.
    if (!posts.data.isArray())
        throw std::invalid_argument("posts unreadable");
    const QJsonArray rows = posts.data.toArray();
    QMap<QString, qint64> out;
    out[u"posts"_s] = rows.size();
    out[u"views"_s] = sumColumn(rows, u"views_count"_s);
    // Reads the views entry, so it must follow the line that fills it. The division is between
    // integers: 10 views over 4 posts give 2. The empty check prevents a division by zero.
    out[u"avg_views"_s] = rows.isEmpty() ? 0 : out[u"views"_s] / rows.size();
    out[u"likes"_s] = sumColumn(rows, u"likes_count"_s);
    out[u"dislikes"_s] = sumColumn(rows, u"dislikes_count"_s);
    out[u"comments"_s] = sumColumn(rows, u"comments_count"_s);
    out[u"shares"_s] = sumColumn(rows, u"shares_count"_s);
    out[u"copies"_s] = sumColumn(rows, u"copies_count"_s);
    out[u"followers"_s] = awardsIntegerField(row, u"followers_count"_s);
    out[u"following"_s] = awardsIntegerField(row, u"following_count"_s);
    co_return out;
}

QCoro::Task<LocalAwardsStore::Stats> AwardsApi::calculateUserStats(QString userId) {
    const QString id = awardsCanonicalId(userId);
    auto profileQuery =
        m_requests->from(kProfiles).select(u"followers_count"_s).eq(u"id"_s, id).maybeSingle();
    const auto profile = co_await profileQuery;
    const QJsonObject row = profile.data.toObject();
    // Stricter than awardsIntegerField, which would cut 12.5 to 12: a fraction or a non-number
    // throws before the posts are requested. Null and missing pass and count as 0.
    const QJsonValue followersValue = row.value(u"followers_count"_s);
    if (!followersValue.isUndefined() && !followersValue.isNull() &&
        (!followersValue.isDouble() ||
         std::floor(followersValue.toDouble()) != followersValue.toDouble()))
        throw std::invalid_argument("followers_count is not an integer");
    auto postsQuery =
        m_requests->from(kPosts).select(u"views_count,likes_count"_s).eq(u"user_id"_s, id);
    const auto posts = co_await postsQuery;
    if (!posts.data.isArray())
        throw std::invalid_argument("posts unreadable");
    const QJsonArray rows = posts.data.toArray();
    const qint64 followers = awardsIntegerField(row, u"followers_count"_s);
    LocalAwardsStore::Stats stats;
    stats[u"followers"_s] = followers;
    stats[u"posts"_s] = rows.size();
    stats[u"views"_s] = sumColumn(rows, u"views_count"_s);
    stats[u"likes"_s] = sumColumn(rows, u"likes_count"_s);
    // Growth is not measured but taken as a tenth of the present followers, rounded half away from
    // zero: 494 followers give 49 and 495 give 50, the threshold of the built-in "rising" medal.
    stats[u"recent_followers_growth"_s] = qint64(std::round(double(followers) * 0.1));
    co_return stats;
}

QCoro::Task<QList<int>> AwardsApi::fetchGrantedMedalIds(QString userId) {
    const QString id = awardsCanonicalId(userId);
    auto query = m_requests->from(kUserMedals)
                     .select(u"medal_id"_s)
                     .eq(u"user_id"_s, id)
                     .order(u"granted_at"_s, supabase::OrderOptions{.ascending = true});
    const auto response = co_await query;
    QList<int> ids;
    for (const QJsonValue& row : response.data.toArray()) {
        // toInt gives 0 for a missing or non-integer value, and the test below drops it. A
        // repeated medal keeps its first place: 3, 1, 3 becomes 3, 1.
        const int medal = row.toObject().value(u"medal_id"_s).toInt();
        if (medal > 0 && !ids.contains(medal))
            ids.append(medal);
    }
    co_return ids;
}

QCoro::Task<QList<MedalRequest>> AwardsApi::fetchOwnMedalRequests(int medalId) {
    const QString me = requireUser();
    auto query = m_requests->from(kMedalRequests)
                     .select(u"id,user_id,medal_id,status,requested_at,notes,reason"_s)
                     .eq(u"user_id"_s, me)
                     .eq(u"medal_id"_s, medalId)
                     .order(u"requested_at"_s, supabase::OrderOptions{.ascending = false});
    const auto response = co_await query;
    QList<MedalRequest> out;
    // A row that fromMap cannot read is left out, so it does not hide the others.
    for (const QJsonValue& row : response.data.toArray())
        if (const auto r = MedalRequest::fromMap(row.toObject()))
            out.append(*r);
    co_return out;
}

void AwardsApi::listenToOwnMedalRequests(QObject* context, const QString& userId,
                                         std::function<void()> onChange) {
    // The delivered rows are ignored: onChange is just a signal that something changed, and the
    // receiver has to read the requests itself.
    m_client.from(u"medal_requests"_s)
        .stream({u"id"_s})
        .eq(u"user_id"_s, userId)
        .listen(context, [onChange = std::move(onChange)](const QJsonArray&) { onChange(); });
}

// Sends the user, the medal and the notes, then builds the result from the stored row returned by
// the same call, not from the input.
QCoro::Task<MedalRequest> AwardsApi::submitMedalRequest(int medalId, QString notes) {
    const QString me = requireUser();
    const QJsonObject row{{u"user_id"_s, me}, {u"medal_id"_s, medalId}, {u"notes"_s, notes}};
    auto query = m_requests->from(kMedalRequests)
                     .insert(row)
                     .select(u"id,user_id,medal_id,status,requested_at,notes,reason"_s)
                     .single();
    const auto response = co_await query;
    const auto stored = MedalRequest::fromMap(response.data.toObject());
    // The insert has already been answered at this point, so this error does not mean that nothing
    // was stored.
    if (!stored)
        throw std::invalid_argument("medal request not returned");
    co_return *stored;
}

QCoro::Task<QList<QJsonObject>> AwardsApi::fetchPendingMedalRequests() {
    // The profiles embed names its foreign key, which tells PostgREST which relation to follow
    // when more than one links the two tables.
    auto query = m_requests->from(kMedalRequests)
                     .select(u"id,user_id,medal_id,status,requested_at,notes,"
                             u"profiles!medal_requests_user_id_fkey(id,name,avatar_url),"
                             u"medals(id,name,key,icon)"_s)
                     .eq(u"status"_s, u"pending"_s)
                     .order(u"requested_at"_s, supabase::OrderOptions{.ascending = false});
    const auto response = co_await query;
    QList<QJsonObject> rows;
    for (const QJsonValue& row : response.data.toArray())
        if (row.isObject())
            rows.append(row.toObject());
    co_return rows;
}

// The answer is not read; success is simply the absence of an exception.
QCoro::Task<> AwardsApi::approveMedalRequest(qint64 requestId) {
    const auto args = supabase::RpcArguments().add(u"p_request_id"_s, requestId);
    auto call = m_requests->rpc(u"approve_medal_request"_s, args);
    co_await call;
}

// The length is taken after trimming and in UTF-16 units, so 500 pass and 501 throw, and an emoji
// usually counts as two or more.
std::optional<QString> AwardsApi::rejectionReason(const QString& typed) {
    const QString reason = typed.trimmed();
    if (reason.isEmpty())
        return std::nullopt;
    if (reason.size() > kReasonLimit)
        throw UserFacingError(u"سبب الرفض طويل جداً (500 حرف على الأكثر)"_s);
    return reason;
}

QCoro::Task<> AwardsApi::rejectMedalRequest(qint64 requestId, std::optional<QString> reason) {
    // Without a reason an explicit JSON null is sent, so p_reason is present in both cases. The
    // text goes out as given; trimming and the length check belong to rejectionReason, which has
    // to run first.
    const QJsonValue why = reason ? QJsonValue(*reason) : QJsonValue(QJsonValue::Null);
    const auto args =
        supabase::RpcArguments().add(u"p_request_id"_s, requestId).add(u"p_reason"_s, why);
    auto call = m_requests->rpc(u"reject_medal_request"_s, args);
    co_await call;
}

QCoro::Task<UserStats> AwardsApi::loadVerificationStats() {
    const QString me = requireUser();
    auto profileQuery = m_requests->from(kProfiles)
                            .select(u"followers_count,is_verified,is_gold_verified,"
                                    u"verification_status,verification_requested_at,"
                                    u"gold_verification_status,gold_verification_requested_at"_s)
                            .eq(u"id"_s, me)
                            .maybeSingle();
    const auto profile = co_await profileQuery;
    auto postsQuery = m_requests->from(kPosts).select(u"views_count"_s).eq(u"user_id"_s, me);
    const auto posts = co_await postsQuery;
    // The view total is not among the profile columns read above, so it is summed from the posts
    // and handed to fromProfile separately.
    const qint64 views = sumColumn(posts.data.toArray(), u"views_count"_s);
    co_return UserStats::fromProfile(profile.data.toObject(), views);
}

QCoro::Task<UserStats> AwardsApi::requestVerification(QString kind, UserStats current) {
    // Called just for its throw; the id itself is not sent.
    requireUser();
    const auto args = supabase::RpcArguments().add(u"p_kind"_s, kind);
    auto call = m_requests->rpc(u"request_verification"_s, args);
    const auto response = co_await call;
    const QJsonObject row = response.data.toObject();
    // toObject turns null or an array into an empty object, so those answers end here as well.
    // Otherwise the state comes from the returned row, and current supplies nothing but the view
    // total.
    if (row.isEmpty())
        throw std::invalid_argument("no row changed");
    co_return UserStats::fromProfile(row, current.totalViews);
}

} // namespace halvio
