/*
 * Reads and writes charity posts, interest marks and statistics for the signed-in user through
 * Supabase queries and server functions. Item lists are read from charity_items_public and pass
 * through mapRows, while inserts and owner changes go to charity_items. Most operations run inside
 * a try whose handler calls wrapFailure, which puts the operation's Arabic prefix before the
 * cause. Publishing has a fixed order: pictures go up first, then the row is inserted with their
 * addresses, then followers are told. A failure before the row exists takes the uploaded pictures
 * down again.
 */
#include "app/charity_jobs/charity/charity_service.h"

#include "app/charity_jobs/charity/charity_pictures.h"
#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "platform/supabase/supabase_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

// The settings page declares this same category in the same namespace and logs under it, so the
// definition has to stay in halvio.
Q_LOGGING_CATEGORY(lcCharity, "halvio.charity")

namespace {

const QString kItems = u"charity_items"_s;
const QString kPublic = u"charity_items_public"_s;
const QString kInterests = u"charity_interests"_s;

// Ids go into filters only in their canonical form.
std::optional<QString> canonicalId(const QString& text) {
    // QUuid reads the id with or without braces and in either letter case, and toString writes it
    // back in lower case without braces. Text that does not parse gives a null id and is refused,
    // and so is the all-zero id.
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

QString idOrThrow(const QString& text) {
    const auto id = canonicalId(text);
    if (!id)
        throw UserFacingError(u"معرف العنصر غير صالح"_s);
    return *id;
}

// The failure of an operation as its prefix and the cause; a cancellation passes on as it is.
[[noreturn]] void wrapFailure(const QString& prefix) {
    // The bare throw raises the exception currently being handled, so this may be called only from
    // inside a catch block; elsewhere it would end the program. What does not derive from
    // std::exception goes through without a prefix.
    try {
        throw;
    } catch (const std::exception& e) {
        throw UserFacingError(prefix + ErrorUtils::errorText(e));
    }
}

// A refusal known without a failure to catch, worded as wrapFailure words one.
[[noreturn]] void refuse(const QString& prefix, const QString& reason) {
    throw UserFacingError(prefix + reason);
}

// Accepts a count as a JSON number or as text: 12 and "12" both give 12. Negative numbers,
// unreadable text and other JSON types give 0.
int statNumber(const QJsonValue& v) {
    if (v.isDouble())
        return std::max(0, int(v.toDouble()));
    if (v.isString())
        return std::max(0, v.toString().toInt());
    return 0;
}

} // namespace

QJsonObject CharityStats::toJson() const {
    return {
        {u"completed"_s, completed}, {u"active_users"_s, activeUsers}, {u"this_week"_s, thisWeek}};
}

CharityStats CharityStats::fromJson(const QJsonObject& map) {
    CharityStats s;
    s.completed = statNumber(map.value(u"completed"_s));
    s.activeUsers = statNumber(map.value(u"active_users"_s));
    s.thisWeek = statNumber(map.value(u"this_week"_s));
    return s;
}

// The member initialiser of m_requests uses m_client, so m_client has to stay declared before it.
CharityService::CharityService(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(std::move(options)) {}

CharityService::~CharityService() = default;

// Throws the bare sign-in message. Called inside an operation's try, it also receives that
// operation's prefix; toggleInterest and publishCharityItem call it outside one and pass it on
// plain.
QString CharityService::requireUser() const {
    const auto uid = api::canonicalUserId(m_client);
    if (!uid)
        throw UserFacingError(QString::fromUtf8(kSignInMessage));
    return *uid;
}

QString CharityService::currentUserId() const {
    return api::canonicalUserId(m_client).value_or(QString());
}

// The index keeps pictures of one post apart even when two are named in the same millisecond:
// "u/charity_1000_0.jpg" and "u/charity_1000_1.jpg".
QString CharityService::picturePath(const QString& userId, qint64 ms, int index) {
    return userId + u"/charity_"_s + QString::number(ms) + u'_' + QString::number(index) +
           u".jpg"_s;
}

CharityItem CharityService::_mapToCharityItemWithProfile(const QJsonObject& row) {
    QJsonObject map = row;
    const bool anonymous = row.value(u"is_anonymous"_s).toBool(false);
    // These three fields are overwritten even when the row carries real values, so an anonymous
    // item does not show its owner through them.
    if (anonymous) {
        map.insert(u"user_name"_s, charity::anonymousName());
        map.insert(u"user_avatar"_s, QString());
        map.insert(u"is_verified"_s, false);
    } else {
        // Only a missing or wrongly typed value is replaced here; an empty string sent as the name
        // stays empty.
        if (!row.value(u"user_name"_s).isString())
            map.insert(u"user_name"_s, u"مستخدم"_s);
        if (!row.value(u"user_avatar"_s).isString())
            map.insert(u"user_avatar"_s, QString());
        if (!row.value(u"is_verified"_s).isBool())
            map.insert(u"is_verified"_s, false);
    }
    if (row.value(u"country"_s).isNull() || row.value(u"country"_s).isUndefined())
        map.insert(u"country"_s, u"السعودية"_s);
    // A row without its time is malformed (a cached copy may default it, a row may not).
    if (!row.value(u"created_at"_s).isString() ||
        !QDateTime::fromString(row.value(u"created_at"_s).toString(), Qt::ISODateWithMs).isValid())
        throw std::invalid_argument("charity row without a readable created_at");
    return CharityItem::fromJson(map);
}

// Anything but a JSON array yields an empty list. The skipped counter is overwritten with this
// call's number, not added to.
QList<CharityItem> CharityService::mapRows(const QJsonValue& rows, int* skipped) {
    QList<CharityItem> out;
    int left = 0;
    for (const QJsonValue& row : rows.toArray()) {
        if (!row.isObject()) {
            ++left;
            qCDebug(lcCharity) << "charity row skipped:"
                               << "charity row is no map";
            continue;
        }
        // The try surrounds a single row, so one malformed row costs only itself and the rest of
        // the list still arrives.
        try {
            out.append(_mapToCharityItemWithProfile(row.toObject()));
        } catch (const std::exception& e) {
            ++left;
            qCDebug(lcCharity) << "charity row skipped:" << e.what();
        }
    }
    if (skipped)
        *skipped = left;
    return out;
}

// The kind is either the word "urgent" or a value of the type column. Urgent filters on the flag
// alone, so that list mixes donations and requests, and an urgent donation appears in both its own
// list and this one.
QCoro::Task<QList<CharityItem>> CharityService::readList(QString kind, CharityFilter filter,
                                                         int offset, int limit) {
    supabase::PostgrestFilterBuilder query = m_requests->from(kPublic).select(u"*"_s);
    if (kind == u"urgent")
        query.eq(u"is_urgent"_s, true);
    else
        query.eq(u"type"_s, kind);
    query.eq(u"is_active"_s, true).eq(u"is_completed"_s, false);
    const QString city = filter.city.trimmed();
    if (!city.isEmpty())
        query.eq(u"city"_s, city);
    if (filter.category)
        query.eq(u"category"_s, charity::toString(*filter.category));
    // The id breaks ties, so pages neither repeat nor skip items of the same time.
    query.order(u"created_at"_s, {.ascending = false}).order(u"id"_s, {.ascending = false});
    // Both ends of the range are inclusive: offset 20 with limit 10 asks for rows 20 to 29. A
    // negative offset counts as 0, and a limit of 0 or less sends no range.
    if (limit > 0)
        query.range(std::max(0, offset), std::max(0, offset) + limit - 1);
    const supabase::PostgrestResponse rows = co_await query;
    // Rows dropped by mapRows are not replaced, so a page can hold fewer items than the limit
    // although more rows follow. A short page is no proof that the list has ended.
    co_return mapRows(rows.data);
}

QCoro::Task<QList<CharityItem>> CharityService::getDonationItems(CharityFilter filter, int offset,
                                                                 int limit) {
    try {
        // The await has to stay inside the try: the request fails when the task is resumed, and
        // only then can the handler add its prefix.
        co_return co_await readList(u"donation"_s, std::move(filter), offset, limit);
    } catch (const std::exception&) {
        wrapFailure(u"فشل في جلب التبرعات: "_s);
    }
}

QCoro::Task<QList<CharityItem>> CharityService::getRequestItems(CharityFilter filter, int offset,
                                                                int limit) {
    try {
        co_return co_await readList(u"request"_s, std::move(filter), offset, limit);
    } catch (const std::exception&) {
        wrapFailure(u"فشل في جلب طلبات المساعدة: "_s);
    }
}

QCoro::Task<QList<CharityItem>> CharityService::getUrgentItems(CharityFilter filter, int offset,
                                                               int limit) {
    try {
        co_return co_await readList(u"urgent"_s, std::move(filter), offset, limit);
    } catch (const std::exception&) {
        wrapFailure(u"فشل في جلب الحالات الطارئة: "_s);
    }
}

// A failure is logged and answered with zeros, so the caller cannot tell an unread count from a
// true zero. An answer that is not an object also ends as zeros.
QCoro::Task<CharityStats> CharityService::getCharityStats() {
    try {
        supabase::PostgrestFilterBuilder call = m_requests->rpc(u"get_charity_stats"_s);
        const supabase::PostgrestResponse answer = co_await call;
        co_return CharityStats::fromJson(answer.data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcCharity) << "charity statistics not read:" << ErrorUtils::errorText(e);
    }
    co_return CharityStats{};
}

// Has no handler of its own: a failed request reaches the caller unwrapped, and getUserInterests
// adds its prefix to it. Signed out, it returns before any request is made.
QCoro::Task<QSet<QString>> CharityService::getUserInterestIds() {
    QSet<QString> ids;
    const auto uid = api::canonicalUserId(m_client);
    if (!uid)
        co_return ids;
    supabase::PostgrestFilterBuilder query = m_requests->from(kInterests).select(u"item_id"_s);
    query.eq(u"user_id"_s, *uid);
    const supabase::PostgrestResponse rows = co_await query;
    for (const QJsonValue& row : rows.data.toArray())
        if (const QString id = row[u"item_id"_s].toString(); !id.isEmpty())
            ids.insert(id);
    co_return ids;
}

QCoro::Task<QString> CharityService::addCharityItem(CharityItem item) {
    // Both ids live outside the try because the follower notice after it needs them.
    QString uid;
    QString newId;
    try {
        uid = requireUser();
        QJsonArray pictures;
        for (const QString& address : item.images)
            pictures.append(address);
        // The row names no owner, although later updates and deletions filter on user_id; that
        // column is left to the backend. A missing phone goes as JSON null, a blank country as
        // "السعودية".
        const QJsonObject row{
            {u"title"_s, item.title},
            {u"description"_s, item.description},
            {u"type"_s, charity::toString(item.type)},
            {u"category"_s, charity::toString(item.category)},
            {u"condition"_s, charity::toString(item.condition)},
            {u"delivery_method"_s, charity::toString(item.deliveryMethod)},
            {u"city"_s, item.city},
            {u"country"_s, item.country.trimmed().isEmpty() ? u"السعودية"_s : item.country},
            {u"phone_number"_s, item.phoneNumber ? QJsonValue(*item.phoneNumber) : QJsonValue()},
            {u"images"_s, pictures},
            {u"is_urgent"_s, item.isUrgent},
            {u"is_anonymous"_s, item.isAnonymous},
        };
        supabase::PostgrestFilterBuilder insert = m_requests->from(kItems).insert(row);
        // Asks for the new id back as a single object; without single() the answer would be an
        // array and toObject() below would find no id.
        insert.select(u"id"_s).single();
        const supabase::PostgrestResponse answer = co_await insert;
        newId = answer.data.toObject().value(u"id"_s).toString();
    } catch (const std::exception&) {
        wrapFailure(u"فشل في إضافة العنصر: "_s);
    }
    // The notice carries the author's id, so sending one for an anonymous item would reveal who
    // posted it.
    if (item.isAnonymous || !m_options.notifications)
        co_return newId;
    // The item is already stored here, so a failed notice is only logged. Thrown on, it would make
    // publishCharityItem remove the pictures of an item that exists.
    try {
        NotificationsApi* notifications = m_options.notifications;
        const QStringList followers = co_await notifications->getUserFollowers(uid);
        if (!followers.isEmpty())
            co_await notifications->notifyNewCharityPost(followers, newId, uid);
    } catch (const std::exception& e) {
        qCDebug(lcCharity) << "خطأ في إرسال إشعارات الصدقة الجديدة: " << ErrorUtils::errorText(e);
    }
    co_return newId;
}

QCoro::Task<QString> CharityService::publishCharityItem(CharityItem item,
                                                        QStringList pictureFiles) {
    QStringList uploaded;
    MediaApi* media = m_options.media;
    // Checked before the first upload because the id names the folder the pictures go into.
    const QString uid = requireUser();
    if (!pictureFiles.isEmpty() && !media)
        throw UserFacingError(u"رفع الصور غير متاح"_s);
    // The failure is kept in a variable because C++ forbids co_await inside a catch handler, and
    // the clean-up below has to await.
    std::exception_ptr failure;
    try {
        QStringList addresses;
        for (int i = 0; i < int(pictureFiles.size()); ++i) {
            const QString file = pictureFiles.at(i);
            // Each picture is checked just before its own upload. If the third is refused, two are
            // already up; the break leads to the clean-up, which removes them.
            if (const auto problem = CharityPictures::problemWith(file)) {
                failure = std::make_exception_ptr(UserFacingError(*problem));
                break;
            }
            const QByteArray bytes = co_await media->readLocalFileOffThread(file);
            const qint64 ms =
                m_options.nowMs ? m_options.nowMs() : QDateTime::currentMSecsSinceEpoch();
            const QString path = picturePath(uid, ms, i);
            const QString address = co_await media->uploadMedia(bytes, path);
            // Recorded only after the upload has returned, so the clean-up list names pictures
            // whose upload was confirmed.
            uploaded.append(path);
            addresses.append(address);
        }
        if (!failure) {
            // Replaces whatever images the item came with. With no files picked, the item is
            // stored without pictures.
            item.images = addresses;
            // Awaited inside the try so that a failed insert also leads to the clean-up. Its error
            // already has the insert's prefix and is rethrown unchanged.
            co_return co_await addCharityItem(std::move(item));
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!uploaded.isEmpty() && media) {
        // What went up for this attempt goes again; the next attempt uploads anew.
        try {
            co_await media->removeMedia(uploaded);
        } catch (const std::exception& e) {
            qCDebug(lcCharity) << "pictures of a failed item left:" << ErrorUtils::errorText(e);
        }
    }
    // Both ways to this line have set the failure, by a refused picture or by the handler;
    // rethrowing a null pointer would be undefined behaviour. A failed clean-up is logged only, so
    // the caller still sees the first cause.
    std::rethrow_exception(failure);
}

QCoro::Task<> CharityService::updateCharityItem(QString itemId, CharityItemChanges changes) {
    try {
        const QString uid = requireUser();
        const QString id = idOrThrow(itemId);
        // Type, country and pictures are not among the values, so an edit leaves them as stored.
        const QJsonObject values{
            {u"title"_s, changes.title},
            {u"description"_s, changes.description},
            {u"category"_s, charity::toString(changes.category)},
            {u"condition"_s, charity::toString(changes.condition)},
            {u"delivery_method"_s, charity::toString(changes.deliveryMethod)},
            {u"city"_s, changes.city},
            {u"phone_number"_s,
             changes.phoneNumber ? QJsonValue(*changes.phoneNumber) : QJsonValue()},
            {u"is_urgent"_s, changes.isUrgent},
            {u"is_anonymous"_s, changes.isAnonymous},
        };
        supabase::PostgrestFilterBuilder update = m_requests->from(kItems).update(values);
        // Matching on the owner as well as the id limits the change to the user's own item. The
        // returned ids show whether a row matched: an empty array means the item is gone or
        // belongs to someone else, and both end in the same refusal.
        update.eq(u"id"_s, id).eq(u"user_id"_s, uid).select(u"id"_s);
        const supabase::PostgrestResponse answer = co_await update;
        if (!answer.data.toArray().isEmpty())
            co_return;
    } catch (const std::exception&) {
        wrapFailure(u"فشل في تحديث العنصر: "_s);
    }
    // Stands after the try: thrown inside it, this refusal would be caught by the handler and
    // wrapped a second time.
    refuse(u"فشل في تحديث العنصر: "_s, u"العنصر غير موجود"_s);
}

QCoro::Task<> CharityService::markAsCompleted(QString itemId) {
    try {
        const QString uid = requireUser();
        const QString id = idOrThrow(itemId);
        // The server stamps completed_at.
        supabase::PostgrestFilterBuilder update =
            m_requests->from(kItems).update(QJsonObject{{u"is_completed"_s, true}});
        // Completed items are not filtered out, so marking one again still matches its row.
        update.eq(u"id"_s, id).eq(u"user_id"_s, uid).select(u"id"_s);
        const supabase::PostgrestResponse answer = co_await update;
        if (!answer.data.toArray().isEmpty())
            co_return;
    } catch (const std::exception&) {
        wrapFailure(u"فشل في تحديث الحالة: "_s);
    }
    refuse(u"فشل في تحديث الحالة: "_s, u"العنصر غير موجود"_s);
}

QCoro::Task<> CharityService::deleteCharityItem(QString itemId) {
    try {
        const QString uid = requireUser();
        const QString id = idOrThrow(itemId);
        supabase::PostgrestFilterBuilder remove = m_requests->from(kItems).remove();
        // These two filters are all that narrows the deletion, so they must be set before the
        // request is awaited.
        remove.eq(u"id"_s, id).eq(u"user_id"_s, uid).select(u"id"_s);
        const supabase::PostgrestResponse answer = co_await remove;
        if (!answer.data.toArray().isEmpty())
            co_return;
    } catch (const std::exception&) {
        wrapFailure(u"فشل في حذف العنصر: "_s);
    }
    refuse(u"فشل في حذف العنصر: "_s, u"العنصر غير موجود"_s);
}

QCoro::Task<QList<CharityItem>> CharityService::getUserCharityItems() {
    try {
        const QString uid = requireUser();
        supabase::PostgrestFilterBuilder query = m_requests->from(kPublic).select(u"*"_s);
        // Unlike the public lists, this one does not filter on is_active or is_completed, so the
        // owner also sees finished items.
        query.eq(u"user_id"_s, uid).order(u"created_at"_s, {.ascending = false});
        const supabase::PostgrestResponse rows = co_await query;
        co_return mapRows(rows.data);
    } catch (const std::exception&) {
        wrapFailure(u"فشل في جلب عناصر المستخدم: "_s);
    }
}

QCoro::Task<QList<CharityItem>> CharityService::getUserInterests() {
    try {
        // getUserInterestIds answers a signed-out user with an empty set, which would look like
        // "no marks"; this call turns that case into an error.
        requireUser();
        const QSet<QString> ids = co_await getUserInterestIds();
        if (ids.isEmpty())
            co_return QList<CharityItem>();
        QJsonArray list;
        for (const QString& id : ids)
            list.append(id);
        supabase::PostgrestFilterBuilder query = m_requests->from(kPublic).select(u"*"_s);
        // The set has no order of its own, so the query sorts by the item's creation time, not by
        // when it was marked. An id without a row in the public list is simply absent.
        query.in(u"id"_s, list).order(u"created_at"_s, {.ascending = false});
        const supabase::PostgrestResponse rows = co_await query;
        co_return mapRows(rows.data);
    } catch (const std::exception&) {
        wrapFailure(u"فشل في جلب اهتمامات المستخدم: "_s);
    }
}

QCoro::Task<bool> CharityService::toggleInterest(QString itemId) {
    requireUser();
    const QString id = idOrThrow(itemId);
    const auto args = supabase::RpcArguments().add(u"p_item_id"_s, id);
    supabase::PostgrestFilterBuilder call = m_requests->rpc(u"toggle_charity_interest"_s, args);
    const supabase::PostgrestResponse answer = co_await call;
    // toBool() would read an unexpected answer as false, that is as a removed mark, so anything
    // but a boolean is refused.
    if (!answer.data.isBool())
        throw UserFacingError(u"رد غير متوقع من الخادم"_s);
    co_return answer.data.toBool();
}

QCoro::Task<> CharityService::removeInterest(QString itemId) {
    try {
        const QString uid = requireUser();
        const QString id = idOrThrow(itemId);
        supabase::PostgrestFilterBuilder remove = m_requests->from(kInterests).remove();
        // No ids are asked back, so removing a mark that is already gone counts as success.
        remove.eq(u"item_id"_s, id).eq(u"user_id"_s, uid);
        co_await remove;
    } catch (const std::exception&) {
        wrapFailure(u"فشل في إلغاء الاهتمام: "_s);
    }
}

QCoro::Task<> CharityService::deleteAllUserData() {
    try {
        // The id is not sent, since the server function takes no argument; the call only stops a
        // signed-out user before the request.
        requireUser();
        supabase::PostgrestFilterBuilder call = m_requests->rpc(u"delete_my_charity_data"_s);
        co_await call;
    } catch (const std::exception&) {
        wrapFailure(u"فشل في حذف البيانات: "_s);
    }
}

} // namespace halvio
