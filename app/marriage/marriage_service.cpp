/*
 * Turns the calls of the marriage screens into queries on four tables and one view, and the
 * answers into profiles, contact requests and figures. An operation on behalf of the signed-in
 * user asks for that user's id first; without one a write refuses and a read gives its empty
 * value. Writes hand a caught failure to MarriageFailure with the operation's prefix, while reads
 * mostly log it and return the empty value. Ownership is part of the query itself: updates and
 * deletes filter by the user's id beside the row's id. The daily limit and the uniqueness rules
 * are not tested here before an insert but recognised afterwards by the code of the failure.
 */
#include "app/marriage/marriage_service.h"

#include "app/core/api_calls.h"
#include "app/core/like_pattern.h"
#include "app/core/user_facing_error.h"
#include "app/marriage/marriage_failure.h"
#include "app/marriage/marriage_row_reader.h"
#include "app/notifications/notifications_api.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The table itself, for the owner's own row and for writes. Profiles of other users are read
// through the view below.
const QString kProfiles = u"marriage_profiles"_s;
// What another user may see of the profiles: hidden fields come as null.
const QString kVisibleProfiles = u"marriage_profiles_visible"_s;
const QString kReports = u"marriage_reports"_s;
const QString kRequests = u"contact_requests"_s;
const QString kLimits = u"daily_contact_limits"_s;
// The columns fetched for a ContactRequest. `kind` is filtered on in requestsWhere() but not
// fetched.
const QString kRequestColumns = u"id,sender_id,receiver_id,message,sent_at,status,responded_at"_s;
const QString kNotSignedIn = u"يجب تسجيل الدخول أولاً"_s;
// The server codes of the backend's refusals.
const QString kUniqueViolation = u"23505"_s;
// PostgreSQL's foreign key violation. On a contact request it is reported as a target profile that
// was not found.
const QString kForeignKey = u"23503"_s;
const QString kDailyLimitCode = u"HV429"_s;

// The fields an owner writes; the rest are the backend's.
QJsonObject editableRow(const MarriageProfile& p) {
    // Starts from the whole row and takes keys away, so a field added to toJson() is written by
    // create and update unless its key is listed here. `is_active` goes too: createProfile() puts
    // it back, and updateProfile() leaves it out so that the stored activation survives an edit.
    QJsonObject row = p.toJson();
    for (const QString& key :
         {u"id"_s, u"user_id"_s, u"created_at"_s, u"updated_at"_s, u"is_verified"_s,
          u"received_requests_count"_s, u"sent_requests_count"_s, u"is_active"_s})
        row.remove(key);
    return row;
}

// Anything but an object, such as the null of an unmatched query, is none. A row that fromJson()
// refuses is logged and becomes none as well, so the caller sees both cases alike.
std::optional<MarriageProfile> profileOf(const QJsonValue& data) {
    if (!data.isObject())
        return std::nullopt;
    try {
        return MarriageProfile::fromJson(data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "profile row refused:" << e.what();
    }
    return std::nullopt;
}

} // namespace

// The client is kept by reference and has to outlive this service and the copies made from it.
// `m_requests` gets no owner here.
MarriageService::MarriageService(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options)
    , m_requests(client) {}

// Only the request owner is new; the client and the options are those of `shared`. Nothing refers
// to `shared` afterwards, so the copy may outlive it, though not the client.
MarriageService::MarriageService(const MarriageService& shared, QObject* owner)
    : m_client(shared.m_client)
    , m_options(shared.m_options)
    , m_requests(shared.m_client, owner) {}

// The caller owns the returned service, while `owner` owns just its requests. Both lifetimes have
// to be kept in mind when a page holds the pointer.
std::unique_ptr<MarriageService> MarriageService::ownedBy(QObject* owner) const {
    return std::make_unique<MarriageService>(*this, owner);
}

// The service stores no id of its own. Methods take it once into a local, so one query is built
// for one user even if the session changes during an await.
std::optional<QString> MarriageService::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// The figure 3 is part of the text and does not follow kDailyLimit, so a new limit has to be
// entered in both.
QString MarriageService::dailyLimitText() {
    return u"لقد تجاوزت الحد اليومي للطلبات (3 طلبات). حاول غداً"_s;
}

QString MarriageService::duplicateRequestText() {
    return u"لقد أرسلت طلب تواصل لهذا الشخص مسبقاً"_s;
}

// ---- Profiles ----

QCoro::Task<QList<MarriageProfile>> MarriageService::getAllProfiles() {
    // A failed read becomes an empty list here. A screen that must tell a failure from "no
    // profiles" needs readAllProfiles().
    const std::optional<QList<MarriageProfile>> rows = co_await readAllProfiles();
    co_return rows.value_or(QList<MarriageProfile>());
}

QCoro::Task<std::optional<QList<MarriageProfile>>> MarriageService::readAllProfiles() {
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kVisibleProfiles).select();
        query.eq(u"is_active"_s, true).order(u"created_at"_s, {.ascending = false});
        co_return co_await api::listOf<MarriageProfile>(query);
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "profiles not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<QList<MarriageProfile>> MarriageService::searchProfiles(QString query) {
    // An empty text is answered without a request. A text of blanks is not empty and is searched
    // as it stands.
    if (query.isEmpty())
        co_return QList<MarriageProfile>();
    try {
        // The view gives a hidden name as null, so the name filter cannot find it.
        const QString filter = LikePattern::anyColumnContains(
            {u"profession"_s, u"city"_s, u"country"_s, u"name"_s}, query);
        supabase::PostgrestFilterBuilder request = m_requests->from(kVisibleProfiles).select();
        // The two filters apply together: the profile is active and at least one of the four
        // columns matches.
        request.eq(u"is_active"_s, true).or_(filter).order(u"created_at"_s, {.ascending = false});
        const QList<MarriageProfile> rows = co_await api::listOf<MarriageProfile>(request);
        // "*" reached the backend as any one character: only literal matches stay.
        QList<MarriageProfile> out;
        // A search for "a*c" can bring back a city "abc", which is dropped here because it does
        // not hold the three typed characters. The columns tested must be those of the filter
        // above: one added only there would have its matches thrown away again.
        for (const MarriageProfile& p : rows)
            if (LikePattern::containsLiterally(p.profession, query) ||
                LikePattern::containsLiterally(p.city, query) ||
                LikePattern::containsLiterally(p.country, query) ||
                LikePattern::containsLiterally(p.name, query))
                out.append(p);
        co_return out;
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "profile search failed:" << ErrorUtils::errorText(e);
    }
    co_return QList<MarriageProfile>();
}

QCoro::Task<std::optional<MarriageProfile>> MarriageService::getProfile(QString profileId) {
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kVisibleProfiles).select();
        // maybeSingle() makes "no row" an ordinary answer instead of an error. There is no filter
        // on `is_active`, so whether an inactive profile is found depends on the view.
        query.eq(u"id"_s, MarriageRowReader::canonicalId(profileId)).maybeSingle();
        const supabase::PostgrestResponse answer = co_await query;
        co_return profileOf(answer.data);
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "profile not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<MarriageProfile>> MarriageService::getMyProfile() {
    const auto me = currentUserId();
    if (!me)
        co_return std::nullopt;
    // Reads the table, not the view, so owners get their own name and image even when these are
    // hidden from others. No try surrounds the request or the parse: both failures travel to the
    // caller, as the header promises.
    supabase::PostgrestFilterBuilder query = m_requests->from(kProfiles).select();
    query.eq(u"user_id"_s, *me).maybeSingle();
    const supabase::PostgrestResponse answer = co_await query;
    if (!answer.data.isObject())
        co_return std::nullopt;
    co_return MarriageProfile::fromJson(answer.data.toObject());
}

// Works in two stages: the insert, whose failure fails the call, and then the message to the
// followers, whose failure is only logged.
QCoro::Task<QString> MarriageService::createProfile(MarriageProfile profile) {
    const QString prefix = u"فشل في إنشاء الملف: "_s;
    const QString existing = u"لديك ملف زواج بالفعل. يمكنك تعديله بدلاً من إنشاء ملف جديد"_s;
    QString id;
    QString me;
    const auto uid = currentUserId();
    // refuse() ends the call by throwing, which is why `uid` is dereferenced below without another
    // test. It stands before the try so that the catch does not wrap the refusal in the prefix a
    // second time.
    if (!uid)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        me = *uid;
        QJsonObject row = editableRow(profile);
        // The owner is the signed-in user, whatever `user_id` the passed profile carried:
        // editableRow() has removed that one.
        row.insert(u"user_id"_s, me);
        // The activation is chosen at creation; later only toggleProfileStatus() changes it.
        row.insert(u"is_active"_s, profile.is_active);
        supabase::PostgrestFilterBuilder insert = m_requests->from(kProfiles).insert(row);
        // Asks for the new row's id in the same answer, since the notification and the caller both
        // need it.
        insert.select(u"id"_s).single();
        const supabase::PostgrestResponse answer = co_await insert;
        id = answer.data.toObject().value(u"id"_s).toString();
    } catch (const std::exception& e) {
        // One profile per user is the backend's unique key, not a read before the insert.
        MarriageFailure::raise(
            prefix, e, MarriageFailure::codeOf(e) == kUniqueViolation ? existing : QString());
    }
    // Reached only once the profile is stored, because raise() leaves by throwing. The separate
    // try matters: if a failed notification failed the call, the user would be told that no
    // profile was made, and a second attempt would meet the unique key.
    if (NotificationsApi* notifications = m_options.notifications) {
        try {
            const QStringList followers = co_await notifications->getUserFollowers(me);
            if (!followers.isEmpty())
                co_await notifications->notifyNewMarriagePost(followers, id, me);
        } catch (const std::exception& e) {
            qCDebug(lcMarriage) << "خطأ في إرسال إشعارات ملف الزواج الجديد: "
                                << ErrorUtils::errorText(e);
        }
    }
    co_return id;
}

QCoro::Task<> MarriageService::updateProfile(QString profileId, MarriageProfile profile) {
    const QString prefix = u"فشل في تحديث الملف: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        supabase::PostgrestFilterBuilder update =
            m_requests->from(kProfiles).update(editableRow(profile));
        // Both conditions must hold, so an id that belongs to another user's profile matches no
        // row.
        update.eq(u"id"_s, MarriageRowReader::canonicalId(profileId)).eq(u"user_id"_s, *me);
        co_await update;
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
}

QCoro::Task<> MarriageService::toggleProfileStatus(QString profileId, bool isActive) {
    const QString prefix = u"فشل في تحديث حالة الملف: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        // A row of this single key leaves the other fields untouched, the counterpart of
        // updateProfile(), which never sends it.
        const QJsonObject row{{u"is_active"_s, isActive}};
        supabase::PostgrestFilterBuilder update = m_requests->from(kProfiles).update(row);
        update.eq(u"id"_s, MarriageRowReader::canonicalId(profileId)).eq(u"user_id"_s, *me);
        co_await update;
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
}

QCoro::Task<> MarriageService::deleteProfile(QString profileId) {
    const QString prefix = u"فشل في حذف الملف: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        supabase::PostgrestFilterBuilder remove = m_requests->from(kProfiles).remove();
        // The same pair of conditions as in updateProfile(): the row's id and its owner.
        remove.eq(u"id"_s, MarriageRowReader::canonicalId(profileId)).eq(u"user_id"_s, *me);
        co_await remove;
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
}

QString MarriageService::reportReason() {
    return u"محتوى غير مناسب"_s;
}

QCoro::Task<> MarriageService::reportProfile(QString profileId) {
    const QString prefix = u"فشل في الإبلاغ: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        // The reporter is taken from the session, not from the caller. `details` is sent as an
        // explicit null, as the screens offer one fixed reason and no free text.
        const QJsonObject row{{u"reporter_id"_s, *me},
                              {u"reported_profile_id"_s, MarriageRowReader::canonicalId(profileId)},
                              {u"reason"_s, reportReason()},
                              {u"details"_s, QJsonValue::Null}};
        supabase::PostgrestFilterBuilder insert = m_requests->from(kReports).insert(row);
        co_await insert;
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
}

// ---- Contact requests ----

QCoro::Task<> MarriageService::sendContactRequest(QString profileId,
                                                  std::optional<QString> message) {
    const QString prefix = u"فشل في إرسال طلب التواصل: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        // The limit and the one request per pair are the backend's, counted in the same
        // transaction as the insert, so two sends cannot both pass a separate check.
        // The request names the profile: the backend finds the account behind it.
        const QJsonObject row{{u"sender_id"_s, *me},
                              {u"marriage_profile_id"_s, MarriageRowReader::canonicalId(profileId)},
                              {u"message"_s, message.value_or(QString())}};
        // A missing message was stored in the row as an empty text, not as null. The receiver is
        // not sent at all.
        supabase::PostgrestFilterBuilder insert = m_requests->from(kRequests).insert(row);
        co_await insert;
    } catch (const std::exception& e) {
        // Turns the code into a sentence the user can act on: 23505, for example, gives
        // duplicateRequestText(). With another code `reason` stays empty and raise() has only the
        // exception to go by.
        const QString code = MarriageFailure::codeOf(e);
        QString reason;
        if (code == kDailyLimitCode)
            reason = dailyLimitText();
        else if (code == kUniqueViolation)
            reason = duplicateRequestText();
        else if (code == kForeignKey)
            reason = u"لم يتم العثور على ملف الشخص المستهدف"_s;
        MarriageFailure::raise(prefix, e, reason);
    }
}

// One query for both lists: `column` names the side on which the user stands, `receiver_id` for
// received and `sender_id` for sent requests.
QCoro::Task<QList<ContactRequest>> MarriageService::requestsWhere(QString column) {
    const auto me = currentUserId();
    if (!me)
        co_return QList<ContactRequest>();
    try {
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kRequests).select(kRequestColumns);
        // Keeps to requests of the marriage kind; rows of another kind in the same table are left
        // out.
        query.eq(u"kind"_s, u"marriage"_s)
            .eq(column, *me)
            .order(u"sent_at"_s, {.ascending = false});
        co_return co_await api::listOf<ContactRequest>(query);
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "requests not read:" << ErrorUtils::errorText(e);
    }
    co_return QList<ContactRequest>();
}

QCoro::Task<QList<ContactRequest>> MarriageService::getReceivedRequests() {
    co_return co_await requestsWhere(u"receiver_id"_s);
}

QCoro::Task<QList<ContactRequest>> MarriageService::getSentRequests() {
    co_return co_await requestsWhere(u"sender_id"_s);
}

QCoro::Task<> MarriageService::respondToContactRequest(QString requestId,
                                                       ContactRequestStatus status) {
    const QString prefix = u"فشل في الرد على الطلب: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        // The answer's time is the backend's; an acceptance opens the chat in the same
        // transaction, so it never succeeds without one.
        const QJsonObject row{{u"status"_s, contactRequestStatusName(status)}};
        supabase::PostgrestFilterBuilder update = m_requests->from(kRequests).update(row);
        // The conditions and the change are one statement: only the receiver can answer, and only
        // while the request is pending. Of two answers to the same request the later one finds no
        // pending row. select() returns the ids of the changed rows, which is how that case is
        // noticed.
        update.eq(u"id"_s, MarriageRowReader::canonicalId(requestId))
            .eq(u"receiver_id"_s, *me)
            .eq(u"status"_s, u"pending"_s)
            .select(u"id"_s);
        const supabase::PostgrestResponse answer = co_await update;
        // An update that matches nothing is no error for the backend, so an empty array is the
        // only sign of it and leads to the refusal at the end.
        if (!answer.data.toArray().isEmpty())
            co_return;
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
    // Placed after the try, because a refusal thrown inside it would be caught and given the
    // prefix twice.
    MarriageFailure::refuse(prefix, u"لم يعد هذا الطلب بانتظار الرد"_s);
}

QCoro::Task<> MarriageService::deleteContactRequest(QString requestId) {
    const QString prefix = u"فشل في حذف طلب التواصل: "_s;
    const auto me = currentUserId();
    if (!me)
        MarriageFailure::refuse(prefix, kNotSignedIn);
    try {
        supabase::PostgrestFilterBuilder remove = m_requests->from(kRequests).remove();
        // Only the sender can withdraw a request, and only while it is pending; an answered one
        // stays. As with an answer, the returned ids tell whether a row was really removed.
        remove.eq(u"id"_s, MarriageRowReader::canonicalId(requestId))
            .eq(u"sender_id"_s, *me)
            .eq(u"kind"_s, u"marriage"_s)
            .eq(u"status"_s, u"pending"_s)
            .select(u"id"_s);
        const supabase::PostgrestResponse answer = co_await remove;
        if (!answer.data.toArray().isEmpty())
            co_return;
    } catch (const std::exception& e) {
        MarriageFailure::raise(prefix, e);
    }
    MarriageFailure::refuse(prefix, u"لم يتم حذف الطلب. قد تكون الصلاحيات أو الحالة غير متاحة."_s);
}

QCoro::Task<bool> MarriageService::hasAcceptedRequest(QString otherUserId) {
    const auto me = currentUserId();
    if (!me)
        co_return false;
    // The id is placed directly into the filter text below, so it goes through canonicalId()
    // first.
    const QString other = MarriageRowReader::canonicalId(otherUserId);
    try {
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kRequests).select(u"id"_s, api::exactCount());
        // Accepted in either direction counts. With A signed in and B the other user, the filter
        // reads: A sent to B, or B sent to A. Both ids are given to one arg() call, which fills
        // the places in a single pass.
        query.eq(u"kind"_s, u"marriage"_s)
            .eq(u"status"_s, u"accepted"_s)
            .or_(u"and(sender_id.eq.%1,receiver_id.eq.%2),and(sender_id.eq.%2,receiver_id.eq.%1)"_s
                     .arg(*me, other));
        co_return co_await api::countRows(query) > 0;
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "acceptance not read:" << ErrorUtils::errorText(e);
    }
    co_return false;
}

QCoro::Task<int> MarriageService::getTodayRequestsCount() {
    const auto me = currentUserId();
    if (!me)
        co_return 0;
    try {
        // The backend counts by its UTC day.
        const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
        supabase::PostgrestFilterBuilder query =
            m_requests->from(kLimits).select(u"requests_sent"_s);
        query.eq(u"user_id"_s, *me).eq(u"date"_s, today).maybeSingle();
        const supabase::PostgrestResponse answer = co_await query;
        // A user who has sent nothing today may have no row. The null answer then becomes an empty
        // object and the missing value 0, so this needs no case of its own.
        co_return int(answer.data.toObject().value(u"requests_sent"_s).toInteger());
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "daily count not read:" << ErrorUtils::errorText(e);
    }
    co_return 0;
}

QCoro::Task<bool> MarriageService::canSendRequest() {
    // With a limit of 3, a count of 2 allows another request and a count of 3 does not. A failed
    // read or a signed-out user counts as 0 and gives true, so this is a hint for the screen; the
    // backend decides when the request is sent.
    co_return co_await getTodayRequestsCount() < kDailyLimit;
}

QCoro::Task<int> MarriageService::countRequests(QString column, QString userId, QString status) {
    // An exact count with `head` set: the answer carries the number and no rows. Failures are not
    // caught here but in getProfileStats().
    supabase::SelectOptions options;
    options.count = supabase::Count::Exact;
    options.head = true;
    supabase::PostgrestFilterBuilder query = m_requests->from(kRequests).select(u"id"_s, options);
    query.eq(u"kind"_s, u"marriage"_s).eq(column, userId);
    // An empty status means requests of any status.
    if (!status.isEmpty())
        query.eq(u"status"_s, status);
    const supabase::PostgrestResponse answer = co_await query;
    // A missing count is thrown, not read as 0, so that it cannot appear as a real figure.
    if (!answer.count)
        throw UserFacingError(u"no count in the answer"_s);
    co_return int(*answer.count);
}

QCoro::Task<QMap<QString, int>> MarriageService::getProfileStats() {
    QMap<QString, int> stats;
    try {
        // getMyProfile() throws on a failed read, which ends in the catch below; none means that
        // there is no profile to count for. Either way the map is empty.
        const std::optional<MarriageProfile> mine = co_await getMyProfile();
        if (!mine)
            co_return stats;
        // Counted by the server: only the figures come back, never the requests.
        const QString me = currentUserId().value_or(QString());
        const QString anyStatus;
        // The figures overlap: 5 received requests can include 2 pending and 2 accepted ones. They
        // are kept in locals until the last count has succeeded, so the map holds all four keys or
        // none.
        const int sent = co_await countRequests(u"sender_id"_s, me, anyStatus);
        const int received = co_await countRequests(u"receiver_id"_s, me, anyStatus);
        const int pending = co_await countRequests(u"receiver_id"_s, me, u"pending"_s);
        const int accepted = co_await countRequests(u"receiver_id"_s, me, u"accepted"_s);
        stats.insert(u"sent_requests"_s, sent);
        stats.insert(u"received_requests"_s, received);
        stats.insert(u"pending_requests"_s, pending);
        stats.insert(u"accepted_requests"_s, accepted);
    } catch (const std::exception& e) {
        qCDebug(lcMarriage) << "statistics not read:" << ErrorUtils::errorText(e);
        stats.clear();
    }
    co_return stats;
}

} // namespace halvio
