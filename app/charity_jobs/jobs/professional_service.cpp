/*
 * Wraps the jobs area's database calls as coroutines that build a PostgREST query or RPC on
 * `m_requests`, await it and turn the JSON answer into typed rows. Methods that act for the user
 * ask `currentUserId` before sending, so a signed-out user causes no request there. A failure in a
 * catch block goes through `failWith`, while the view and contact counters only log theirs.
 * `searchProfiles` differs by having a second source: if the search function fails, it pages the
 * full list on the device with `ProfileSearch::matches`.
 */
#include "app/charity_jobs/jobs/professional_service.h"

#include "app/charity_jobs/jobs/strict_row.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/notifications_api.h"
#include "platform/supabase/rpc_arguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

Q_LOGGING_CATEGORY(lcJobs, "halvio.jobs")

namespace {

const QString kProfiles = u"professional_profiles"_s;
const QString kCategories = u"job_categories"_s;
const QString kRequests = u"contact_requests"_s;
// The embedded select returns the category as a nested `job_categories` object, so rows read with
// it go through `withCategoryName` before `fromMap`.
const QString kWithCategory = u"*, job_categories(name_ar)"_s;

// Passes cancellations and network failures on as they are; anything else becomes the
// operation's Arabic message.
[[noreturn]] void failWith(const QString& prefix) {
    // Needs a handler around the call: `current_exception` is null outside a catch block. Because
    // the function never returns, callers need no `co_return` after it.
    const std::exception_ptr current = std::current_exception();
    if (ErrorUtils::isNetworkError(current))
        std::rethrow_exception(current);
    throw UserFacingError(prefix + ErrorUtils::errorText(current));
}

// Brings the accepted spellings of a UUID to one form, lower case and without braces: "
// {6F9619FF-8B86-D011-B42D-00CF4FC964FF} " becomes "6f9619ff-8b86-d011-b42d-00cf4fc964ff". Text
// that is no UUID gives none, which lets callers stop before a request.
std::optional<QString> canonical(const QString& text) {
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

// The joined category's Arabic name as `category_name`.
QJsonObject withCategoryName(QJsonObject row) {
    // `take` also removes the nested object, so `{"job_categories": {"name_ar": "X"}}` leaves as
    // `{"category_name": "X"}`. A profile without a category, or a name that is not a string, gets
    // an explicit null.
    const QJsonValue joined = row.take(u"job_categories"_s);
    const QJsonValue name =
        joined.isObject() ? joined.toObject().value(u"name_ar"_s) : QJsonValue();
    row.insert(u"category_name"_s, name.isString() ? name : QJsonValue(QJsonValue::Null));
    return row;
}

// An unset filter becomes JSON null instead of being left out, so the RPC receives the same
// argument names on each call.
QJsonValue optionalValue(const auto& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// The profiles of an answer; a row that does not convert is left out with two debug lines.
QList<ProfessionalProfile> profilesOf(const QJsonValue& answer) {
    QList<ProfessionalProfile> out;
    // `toArray` gives an empty array for anything that is not a list, so such an answer yields no
    // profiles and no error. Callers that must tell the two apart check the type first.
    for (const QJsonValue& member : answer.toArray()) {
        if (!member.isObject()) {
            qCDebug(lcJobs).noquote() << u"خطأ في تحويل الملف المهني: "_s << "not a map";
            continue;
        }
        // The try is inside the loop so that one unreadable row costs only itself. For the log the
        // row is wrapped in an array, because `QJsonDocument` holds an array or an object, not a
        // bare value.
        try {
            out.append(ProfessionalProfile::fromMap(member.toObject()));
        } catch (const std::exception& e) {
            qCDebug(lcJobs).noquote() << u"خطأ في تحويل الملف المهني: "_s << e.what();
            qCDebug(lcJobs).noquote()
                << u"البيانات: "_s
                << QString::fromUtf8(
                       QJsonDocument(QJsonArray{member}).toJson(QJsonDocument::Compact));
        }
    }
    return out;
}

// A missing field never matches. The needle must already be lower case, as only the field is
// lowered here.
bool containsText(const std::optional<QString>& field, const QString& lowered) {
    return field && field->toLower().contains(lowered);
}

} // namespace

// Filters combine with "and": the first one that fails rejects the profile, and an unset one is
// passed over. The search text is the exception inside itself, since a hit in one of its five
// fields is enough.
bool ProfileSearch::matches(const ProfessionalProfile& p) const {
    if (!p.isPublic)
        return false;
    const QString q = searchQuery.trimmed().toLower();
    if (!q.isEmpty() && !p.fullName.toLower().contains(q) && !p.jobTitle.toLower().contains(q) &&
        !containsText(p.bio, q) && !containsText(p.locationCity, q) &&
        !containsText(p.categoryName, q))
        return false;
    // A set value is compared both ways: true keeps available profiles and false keeps only
    // unavailable ones.
    if (isAvailable && p.isAvailable != *isAvailable)
        return false;
    // Compares the whole id exactly, unlike the text filters, which accept a part of the field in
    // either case.
    if (categoryId && p.categoryId != categoryId)
        return false;
    // A city of blanks counts as no city filter, just as a blank search text does above.
    const QString c = city.value_or(QString()).trimmed().toLower();
    if (!c.isEmpty() && !containsText(p.locationCity, c))
        return false;
    // Both bounds are inclusive: with 2 and 5 set, profiles of 2 and 5 years stay while 1 and 6
    // drop out.
    if (minExperience && p.experienceYears < *minExperience)
        return false;
    if (maxExperience && p.experienceYears > *maxExperience)
        return false;
    return true;
}

// The client is kept by reference and must outlive the service and the views made by `ownedBy`.
ProfessionalService::ProfessionalService(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options)
    , m_requests(client, options.requestOwner) {}

// Copies the options and changes only the owner, so the view shares the client and the
// notifications pointer with this service, whose own requests keep their owner.
std::unique_ptr<ProfessionalService> ProfessionalService::ownedBy(QObject* owner) const {
    Options options = m_options;
    options.requestOwner = owner;
    return std::make_unique<ProfessionalService>(m_client, options);
}

std::optional<QString> ProfessionalService::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// Acts as the filter for `createOrUpdateProfile`: a key that is not listed is dropped without an
// error. A new field in `ProfileDraft::toValues` therefore has to be added here too before it is
// saved.
const QStringList& ProfessionalService::editorColumns() {
    static const QStringList columns{u"full_name"_s,
                                     u"job_title"_s,
                                     u"bio"_s,
                                     u"phone"_s,
                                     u"email"_s,
                                     u"location_city"_s,
                                     u"location_country"_s,
                                     u"experience_years"_s,
                                     u"education_level"_s,
                                     u"category_id"_s,
                                     u"expected_salary_min"_s,
                                     u"expected_salary_max"_s,
                                     u"salary_currency"_s,
                                     u"salary_negotiable"_s,
                                     u"job_type"_s,
                                     u"work_arrangement"_s,
                                     u"portfolio_url"_s,
                                     u"linkedin_url"_s,
                                     u"github_url"_s,
                                     u"website_url"_s,
                                     u"is_available"_s,
                                     u"is_public"_s,
                                     u"allow_phone_contact"_s,
                                     u"allow_email_contact"_s,
                                     u"allow_chat_contact"_s};
    return columns;
}

// Takes the filters by value because they are read again after the first await, when a caller's
// object could be gone. The second attempt follows the catch block instead of sitting in it, since
// `co_await` is not allowed in a handler; `firstError` carries the reason across.
QCoro::Task<QList<ProfessionalProfile>> ProfessionalService::searchProfiles(ProfileSearch search) {
    QString firstError;
    try {
        // `ProfileSearch` has no education, job type or salary filter, so those arguments go out
        // as null. The order is fixed to newest first.
        const auto args = supabase::RpcArguments()
                              .add(u"availability_filter"_s, optionalValue(search.isAvailable))
                              .add(u"category_filter"_s, optionalValue(search.categoryId))
                              .add(u"city_filter"_s, optionalValue(search.city))
                              .add(u"education_filter"_s, QJsonValue(QJsonValue::Null))
                              .add(u"job_type_filter"_s, QJsonValue(QJsonValue::Null))
                              .add(u"limit_count"_s, search.limit)
                              .add(u"max_experience"_s, optionalValue(search.maxExperience))
                              .add(u"max_salary"_s, QJsonValue(QJsonValue::Null))
                              .add(u"min_experience"_s, optionalValue(search.minExperience))
                              .add(u"min_salary"_s, QJsonValue(QJsonValue::Null))
                              .add(u"offset_count"_s, search.offset)
                              .add(u"search_query"_s, search.searchQuery)
                              .add(u"sort_by"_s, u"created_at"_s)
                              .add(u"sort_order"_s, u"DESC"_s);
        supabase::PostgrestFilterBuilder call =
            m_requests->rpc(u"search_professional_profiles"_s, args);
        const supabase::PostgrestResponse answer = co_await call;
        // A null answer means no results and ends the search here, as an empty list does. Only an
        // exception or an answer of another shape moves on to the second source.
        if (answer.data.isNull())
            co_return QList<ProfessionalProfile>();
        if (answer.data.isArray())
            co_return profilesOf(answer.data);
        firstError = u"the search answer is not a list"_s;
        qCDebug(lcJobs).noquote() << u"خطأ في البحث: "_s << firstError;
    } catch (const std::exception& e) {
        firstError = ErrorUtils::errorText(e);
        qCDebug(lcJobs).noquote() << u"خطأ في البحث: "_s << firstError;
    }
    // The newest public profiles, filtered and paged here as the search would have.
    try {
        supabase::PostgrestFilterBuilder call = m_requests->rpc(u"get_all_professional_profiles"_s);
        const supabase::PostgrestResponse answer = co_await call;
        QList<ProfessionalProfile> page;
        int skipped = 0;
        // Offset and limit count matching profiles, not fetched rows, so the filter has to come
        // before both. With offset 20 and limit 20, the first 20 matches are skipped, matches 21
        // to 40 are kept and the 41st ends the loop.
        for (const ProfessionalProfile& p : profilesOf(answer.data)) {
            if (!search.matches(p))
                continue;
            if (skipped++ < search.offset)
                continue;
            if (page.size() >= search.limit)
                break;
            page.append(p);
        }
        co_return page;
    } catch (const std::exception& e) {
        qCDebug(lcJobs).noquote() << u"خطأ في الدالة البديلة: "_s << ErrorUtils::errorText(e);
    }
    // Reached only when neither source delivered. The user reads the first error; the second one
    // is in the log alone.
    throw UserFacingError(u"خطأ في البحث: "_s + firstError);
}

QCoro::Task<QList<JobCategory>> ProfessionalService::getJobCategories() {
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kCategories).select(u"*"_s);
        // PostgreSQL puts nulls first in a descending order, so `nullsFirst = false` is what keeps
        // categories without a sort order at the end.
        query.eq(u"is_active"_s, true)
            .order(u"sort_order"_s, {.ascending = false, .nullsFirst = false});
        // Awaited within the try; returning the inner task unawaited would let its failure pass by
        // `failWith`.
        co_return co_await api::listOf<JobCategory>(query);
    } catch (const std::exception&) {
        failWith(u"خطأ في جلب فئات الوظائف: "_s);
    }
}

QCoro::Task<std::optional<ProfessionalProfile>> ProfessionalService::getCurrentUserProfile() {
    const auto uid = currentUserId();
    if (!uid)
        co_return std::nullopt;
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kProfiles).select(kWithCategory);
        // `maybeSingle` lets a user without a profile be an ordinary answer: the data is then no
        // object and the method returns none instead of throwing.
        query.eq(u"user_id"_s, *uid).maybeSingle();
        const supabase::PostgrestResponse row = co_await query;
        if (!row.data.isObject())
            co_return std::nullopt;
        co_return ProfessionalProfile::fromMap(withCategoryName(row.data.toObject()));
    } catch (const std::exception&) {
        failWith(u"خطأ في جلب الملف المهني: "_s);
    }
}

QCoro::Task<ProfessionalProfile> ProfessionalService::createOrUpdateProfile(QJsonObject data) {
    const QString prefix = u"خطأ في حفظ الملف المهني: "_s;
    const auto uid = currentUserId();
    // Thrown ahead of the try, because `failWith` would otherwise put the prefix in front of a
    // message that already has it.
    if (!uid)
        throw UserFacingError(prefix + u"يجب تسجيل الدخول"_s);
    // Filled inside the try and read after it. The dereferences below hold because the catch block
    // always leaves by throwing.
    std::optional<ProfessionalProfile> saved;
    try {
        // Only the editor's columns travel; ids, counters and times are the server's.
        QJsonObject row{{u"user_id"_s, *uid}};
        // `user_id` comes from the session and is not an editor column, so one inside `data` is
        // ignored. A column missing from `data` is not sent and keeps its stored value on an
        // update, while a null clears it.
        for (const QString& column : editorColumns()) {
            if (data.contains(column))
                row.insert(column, data.value(column));
        }
        // The conflict target makes a second save update the user's existing row instead of adding
        // another.
        supabase::PostgrestFilterBuilder upsert =
            m_requests->from(kProfiles).upsert(row, {.onConflict = u"user_id"_s});
        // Asks for the stored row back with its category, in the shape `getCurrentUserProfile`
        // reads, so ids and times in the result are the server's.
        upsert.select(kWithCategory).single();
        const supabase::PostgrestResponse answer = co_await upsert;
        saved = ProfessionalProfile::fromMap(withCategoryName(answer.data.toObject()));
    } catch (const std::exception&) {
        failWith(prefix);
    }
    // The server gives a row both of its times only when this save created it.
    if (saved->createdAt == saved->updatedAt && m_options.notifications) {
        // The profile is already stored at this point, so a failed notification is logged and the
        // save still counts as done.
        try {
            NotificationsApi* notifications = m_options.notifications;
            const QStringList followers = co_await notifications->getUserFollowers(*uid);
            if (!followers.isEmpty())
                co_await notifications->notifyNewJobSeekerPost(followers, saved->id, *uid);
        } catch (const std::exception& e) {
            qCDebug(lcJobs).noquote()
                << u"خطأ في إرسال إشعارات الملف المهني الجديد: "_s << ErrorUtils::errorText(e);
        }
    }
    co_return *saved;
}

QCoro::Task<> ProfessionalService::updatePrivacy(bool isPublic) {
    const QString prefix = u"خطأ في تحديث خصوصية الملف: "_s;
    const auto uid = currentUserId();
    if (!uid)
        throw UserFacingError(prefix + u"يجب تسجيل الدخول"_s);
    try {
        supabase::PostgrestFilterBuilder update =
            m_requests->from(kProfiles).update(QJsonObject{{u"is_public"_s, isPublic}});
        // Limits the update to the user's own row; without a filter it would address each row the
        // backend lets the user change. The answer is not read, so the caller does not learn
        // whether a row matched.
        update.eq(u"user_id"_s, *uid);
        co_await update;
    } catch (const std::exception&) {
        failWith(prefix);
    }
}

// Works as `updatePrivacy` does, on the `is_available` column.
QCoro::Task<> ProfessionalService::updateAvailability(bool isAvailable) {
    const QString prefix = u"خطأ في تحديث حالة التوفر: "_s;
    const auto uid = currentUserId();
    if (!uid)
        throw UserFacingError(prefix + u"يجب تسجيل الدخول"_s);
    try {
        supabase::PostgrestFilterBuilder update =
            m_requests->from(kProfiles).update(QJsonObject{{u"is_available"_s, isAvailable}});
        update.eq(u"user_id"_s, *uid);
        co_await update;
    } catch (const std::exception&) {
        failWith(prefix);
    }
}

QCoro::Task<> ProfessionalService::deleteProfile() {
    const QString prefix = u"خطأ في حذف الملف المهني: "_s;
    if (!currentUserId())
        throw UserFacingError(prefix + u"يجب تسجيل الدخول"_s);
    bool removed = false;
    try {
        supabase::PostgrestFilterBuilder call = m_requests->rpc(u"delete_professional_profile"_s);
        const supabase::PostgrestResponse answer = co_await call;
        // The function reports a deletion by returning a non-empty string; null or another kind of
        // value counts as nothing removed. The throw for that case stays outside the try to keep
        // the prefix single.
        removed = answer.data.isString() && !answer.data.toString().isEmpty();
    } catch (const std::exception&) {
        failWith(prefix);
    }
    if (!removed)
        throw UserFacingError(prefix +
                              u"لم يتم حذف الملف المهني — لم يتم العثور على ملف للمستخدم."_s);
}

QCoro::Task<QList<ContactRequest>> ProfessionalService::getIncomingRequests() {
    const QString prefix = u"خطأ في جلب طلبات التواصل: "_s;
    const auto uid = currentUserId();
    if (!uid)
        throw UserFacingError(prefix + u"يجب تسجيل الدخول"_s);
    try {
        supabase::PostgrestFilterBuilder own = m_requests->from(kProfiles).select(u"id"_s);
        own.eq(u"user_id"_s, *uid).maybeSingle();
        const supabase::PostgrestResponse mine = co_await own;
        // A user without a profile has no data object, which reads here as an empty id. Nothing
        // can be addressed to that user, so the second query is spared.
        const QString profileId = mine.data.toObject().value(u"id"_s).toString();
        if (profileId.isEmpty())
            co_return QList<ContactRequest>();
        supabase::PostgrestFilterBuilder query = m_requests->from(kRequests).select(u"*"_s);
        // The table is also filtered by kind, so requests of another kind do not show up among the
        // job offers.
        query.eq(u"kind"_s, u"job"_s)
            .eq(u"profile_id"_s, profileId)
            .order(u"created_at"_s, {.ascending = false, .nullsFirst = false});
        co_return co_await api::listOf<ContactRequest>(query);
    } catch (const std::exception&) {
        failWith(prefix);
    }
}

// Checks id and status before sending: only the exact lower-case words "accepted" and "declined"
// pass. An answer also resets `response_message` to null.
QCoro::Task<> ProfessionalService::respondToRequest(QString requestId, QString status) {
    const QString prefix = u"خطأ في الرد على الطلب: "_s;
    const auto id = canonical(requestId);
    if (!id || (status != u"accepted" && status != u"declined"))
        throw UserFacingError(prefix + u"طلب غير صالح"_s);
    bool changed = false;
    try {
        // The backend lets only the addressed profile's owner answer, and stamps the time.
        supabase::PostgrestFilterBuilder update = m_requests->from(kRequests).update(
            QJsonObject{{u"status"_s, status}, {u"response_message"_s, QJsonValue::Null}});
        // `select` makes the update return the rows it changed. An empty list means that no job
        // request with this id could be updated, which is reported as not found.
        update.eq(u"id"_s, *id).eq(u"kind"_s, u"job"_s).select(u"id"_s);
        const supabase::PostgrestResponse answer = co_await update;
        changed = !answer.data.toArray().isEmpty();
    } catch (const std::exception&) {
        failWith(prefix);
    }
    if (!changed)
        throw UserFacingError(prefix + u"الطلب غير موجود"_s);
}

// A malformed id or a signed-out user ends the call silently, and a failed request is only logged,
// so opening a profile does not depend on the counter.
QCoro::Task<> ProfessionalService::incrementProfileViews(QString profileId) {
    const auto id = canonical(profileId);
    if (!id || !currentUserId())
        co_return;
    try {
        supabase::PostgrestFilterBuilder call = m_requests->rpc(
            u"increment_profile_views"_s, supabase::RpcArguments().add(u"profile_uuid"_s, *id));
        co_await call;
    } catch (const std::exception& e) {
        qCDebug(lcJobs).noquote() << u"خطأ في تحديث عدد المشاهدات: "_s << ErrorUtils::errorText(e);
    }
}

// Follows the same rules as `incrementProfileViews`, for the contact counter.
QCoro::Task<> ProfessionalService::incrementContactCount(QString profileId) {
    const auto id = canonical(profileId);
    if (!id || !currentUserId())
        co_return;
    try {
        supabase::PostgrestFilterBuilder call = m_requests->rpc(
            u"increment_contact_count"_s, supabase::RpcArguments().add(u"profile_uuid"_s, *id));
        co_await call;
    } catch (const std::exception& e) {
        qCDebug(lcJobs).noquote() << u"خطأ في تحديث عدد التواصل: "_s << ErrorUtils::errorText(e);
    }
}

} // namespace halvio::jobs
