/*
 * Reads and writes real-estate listings with their photos, favourites, reports, view counts and
 * buyer chats through Supabase, as coroutines. Listing reads pass their raw rows through
 * withOwnersAndMarks, which adds owner and favourite keys before the rows become
 * RealEstateProperty values. Failures go one of two ways: main operations turn them into a text
 * for the user and raise it, while secondary ones log them and fall back to an empty or known
 * value. Table writes look up the signed-in user first and put that id in the row or the filter.
 * Photo files live in media storage, apart from the rows that name them.
 */
#include "app/real_estate/real_estate_service.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/like_pattern.h"
#include "app/core/user_facing_error.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/real_estate/property_rules.h"
#include "app/real_estate/real_estate_errors.h"
#include "app/real_estate/real_estate_logging.h"
#include "platform/media/media_error.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_file_api.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

using real_estate::kSignInFirst;
using real_estate::orNull;
using real_estate::raise;

namespace {

const QString kListings = u"real_estate_properties"_s;
const QString kImages = u"property_images"_s;
const QString kFavorites = u"property_favorites"_s;
const QString kReports = u"property_reports"_s;
const QString kReactions = u"property_reactions"_s;
const QString kPropertyChats = u"property_chats"_s;
const QString kPropertyMessages = u"property_messages"_s;
// Embeds the photo rows in each listing under `property_images`, the key
// RealEstateProperty::fromJson reads, so photos need no query of their own.
const QString kListingSelect = u"*,property_images(*)"_s;
// Shared by updateProperty and updatePropertyColumns, so a refusal opens with the same words
// whichever of them finds the problem.
const QString kUpdateFailed = u"فشل في تحديث العقار: "_s;

QString nowUtc() {
    // The same form toJson gives its times: UTC with milliseconds.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A photo as stored: decoded within bounds (the declared size is checked before any pixel is
// read), scaled to the stored size and written as JPEG, so that the ".jpg" path holds one.
struct PreparedPhoto {
    // Meant for use only while `problem` is empty; the uploader checks that first.
    QByteArray jpeg;
    QString problem;
};

// Works on its argument alone and touches no service state, which lets it run on a worker thread.
// A refusal comes back as a text in `problem`, not as an exception.
PreparedPhoto preparePhoto(const QByteArray& bytes) {
    PreparedPhoto out;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Turns the pixels the way the file's orientation tag says. The new JPEG is written from the
    // pixels, so without this a photo taken sideways would be stored sideways.
    reader.setAutoTransform(true);
    // Comes from the image header, before decoding. A format that cannot tell its size in advance
    // gives an invalid size and is refused with the unreadable files.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        out.problem = u"الملف ليس صورة"_s;
        return out;
    }
    if (size.width() > property_rules::kMaxPhotoSide ||
        size.height() > property_rules::kMaxPhotoSide) {
        out.problem = u"أبعاد الصورة كبيرة جداً"_s;
        return out;
    }
    const int side = property_rules::kStoredPhotoSide;
    // Only ever shrinks, and keeps the proportions: with a side of 1000, a 4000 x 3000 photo would
    // become 1000 x 750 and an 800 x 600 one would stay as it is. The box is square, so a quarter
    // turn from the orientation tag still fits it. It has to be set before read(), which then
    // delivers the image at that size.
    if (size.width() > side || size.height() > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    // A file with a sound header can still fail here, for example when its pixel data is cut
    // short.
    const QImage image = reader.read();
    if (image.isNull()) {
        out.problem = u"تعذرت قراءة الصورة"_s;
        return out;
    }
    // The buffer writes straight into `out.jpeg`, so nothing has to be copied out afterwards.
    QBuffer jpeg(&out.jpeg);
    jpeg.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the image goes to a format without one first. 85 is the
    // quality on Qt's scale of 0 to 100.
    if (!image.convertToFormat(QImage::Format_RGB32).save(&jpeg, "JPEG", 85))
        out.problem = u"تعذر تجهيز الصورة"_s;
    return out;
}

QCoro::Task<PreparedPhoto> preparePhotoOffThread(QByteArray bytes) {
    // Decoding and encoding a large photo takes long enough to stall an interface, so it runs on
    // the global thread pool. The lambda holds its own QByteArray, which shares the data and costs
    // no deep copy.
    QFuture<PreparedPhoto> job = QtConcurrent::run([bytes] { return preparePhoto(bytes); });
    PreparedPhoto prepared = co_await job;
    co_return prepared;
}

} // namespace

// The client is taken by reference and has to outlive the service. Media and notifications are
// optional: without media an upload is refused and a deletion leaves the files alone, and without
// notifications a new listing is stored with no notice sent.
RealEstateService::RealEstateService(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

RealEstateService::~RealEstateService() = default;

std::optional<QString> RealEstateService::userId() const {
    // Asked anew by each operation, so a change of user counts from the next call on. An empty
    // result means that nobody is signed in; reads then answer with nothing and writes refuse.
    return api::canonicalUserId(m_client);
}

QString RealEstateService::photoPath(const QString& userId, const QString& propertyId, qint64 ms,
                                     int i) {
    // User u1, listing p1, time 1700000000000 and index 0 give
    // "u1/property_p1_1700000000000_0.jpg". The index keeps two photos of one upload apart even
    // within the same millisecond. The user id has to stay the first segment, because
    // deleteProperty goes by it when choosing files to remove.
    return userId + u"/property_"_s + propertyId + u'_' + QString::number(ms) + u'_' +
           QString::number(i) + u".jpg"_s;
}

QString RealEstateService::storagePathOf(const QString& publicUrl) {
    const QString marker = u"/storage/v1/object/public/media/"_s;
    // An address without the marker is not in the public media bucket and gives an empty path,
    // which deleteProperty then passes over.
    const qsizetype at = publicUrl.indexOf(marker);
    if (at < 0)
        return {};
    QString path = publicUrl.mid(at + marker.size());
    // The query is cut off before decoding, so an encoded question mark (%3F) inside a file name
    // survives. What follows the marker as "u1/a%20b.jpg?t=5" ends as "u1/a b.jpg".
    const qsizetype query = path.indexOf(u'?');
    if (query >= 0)
        path.truncate(query);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

QJsonObject RealEstateService::writtenColumns(const RealEstateProperty& p) {
    // The columns an owner may fill in, 23 of the 32 that toJson writes. Left out are the id, the
    // owner, the active, featured and verified flags, the view count and the three times, so an
    // edit cannot carry stale values of those back. Callers add what they need: createProperty the
    // owner, updateProperty the active flag.
    return {{u"title"_s, p.title},
            {u"description"_s, p.description},
            {u"property_type"_s, toString(p.propertyType)},
            {u"purpose"_s, toString(p.purpose)},
            {u"category"_s, toString(p.category)},
            {u"country"_s, p.country},
            {u"city"_s, p.city},
            {u"district"_s, orNull(p.district)},
            {u"address"_s, orNull(p.address)},
            {u"latitude"_s, orNull(p.latitude)},
            {u"longitude"_s, orNull(p.longitude)},
            {u"price"_s, p.price},
            {u"currency"_s, toString(p.currency)},
            {u"area"_s, orNull(p.area)},
            {u"bedrooms"_s, p.bedrooms},
            {u"bathrooms"_s, p.bathrooms},
            {u"floors"_s, p.floors},
            {u"parking_spaces"_s, p.parkingSpaces},
            {u"features"_s, QJsonArray::fromStringList(p.features)},
            {u"amenities"_s, QJsonArray::fromStringList(p.amenities)},
            {u"contact_phone"_s, orNull(p.contactPhone)},
            {u"contact_whatsapp"_s, orNull(p.contactWhatsapp)},
            {u"allow_app_messages"_s, p.allowAppMessages}};
}

// Gives the profile rows keyed by user id. A user without a readable profile is simply absent, and
// a failed read gives an empty map, so callers must cope with missing names. Shared by listing
// owners and chat buyers.
QCoro::Task<QHash<QString, QJsonObject>> RealEstateService::profilesOf(QStringList userIds) {
    QHash<QString, QJsonObject> out;
    // The same owner often has several listings on a page. Rows without an owner id arrive here as
    // empty strings and are dropped, and if nothing is left no request is sent.
    userIds.removeDuplicates();
    userIds.removeAll(QString());
    if (userIds.isEmpty())
        co_return out;
    // One read for every owner of the page, whatever its length.
    supabase::PostgrestFilterBuilder query =
        m_requests->from(u"profiles"_s).select(u"id,username,full_name,avatar_url"_s);
    query.in(u"id"_s, QJsonArray::fromStringList(userIds));
    auto read = api::rowsOf(query);
    const QJsonArray rows =
        co_await api::softly(std::move(read), QJsonArray(), lcRealEstate, "owners");
    for (const QJsonValue& row : rows)
        out.insert(row[u"id"_s].toString(), row.toObject());
    co_return out;
}

// Tells which of the given listings the signed-in user has marked. Signed out, or when the read
// fails, the answer is empty and the listings show as unmarked.
QCoro::Task<QSet<QString>> RealEstateService::favoriteIdsAmong(QStringList ids) {
    QSet<QString> out;
    const auto me = userId();
    if (!me || ids.isEmpty())
        co_return out;
    // A long list reads the caller's own favourites instead of naming its ids: 37 characters an
    // id, a list of the owner's thousands would pass the server's 64 KB request head and lose
    // every mark. Either way one read.
    constexpr qsizetype kMarksByIds = 200;
    supabase::PostgrestFilterBuilder query = m_requests->from(kFavorites).select(u"property_id"_s);
    query.eq(u"user_id"_s, *me);
    // At the limit, 200 ids of 37 characters make about 7,400, well within the request head. With
    // 201 the id filter is dropped and the marks are matched below instead.
    if (ids.size() <= kMarksByIds)
        query.in(u"property_id"_s, QJsonArray::fromStringList(ids));
    auto read = api::rowsOf(query);
    const QJsonArray rows =
        co_await api::softly(std::move(read), QJsonArray(), lcRealEstate, "favourite marks");
    // Needed when the id filter was left out: the rows then cover other listings too, and only
    // those asked for may be returned.
    const QSet<QString> listed(ids.cbegin(), ids.cend());
    for (const QJsonValue& row : rows)
        if (const QString id = row[u"property_id"_s].toString(); listed.contains(id))
            out.insert(id);
    co_return out;
}

QCoro::Task<QList<RealEstateProperty>> RealEstateService::withOwnersAndMarks(QJsonValue rows,
                                                                             bool owners) {
    // The common last step of the listing reads. It works on the raw rows and not on finished
    // listings, so the added keys go through the same reader as the stored columns. Ids are
    // gathered first, so a page costs at most one read for profiles and one for marks, however
    // many rows it has.
    QJsonArray list = rows.toArray();
    QStringList ownerIds;
    QStringList listingIds;
    for (const QJsonValue& row : list) {
        ownerIds.append(row[u"user_id"_s].toString());
        listingIds.append(row[u"id"_s].toString());
    }
    QHash<QString, QJsonObject> profiles;
    // Skipped for the user's own listings, where the owner is already known. The map then stays
    // empty and no owner keys are added below.
    if (owners)
        profiles = co_await profilesOf(ownerIds);
    const QSet<QString> marks = co_await favoriteIdsAmong(listingIds);
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Left in place for the list reader at the end to deal with.
        if (!list[i].isObject())
            continue;
        // This is a copy of the array's element, so changes to it count only once it is put back
        // at the end of the loop.
        QJsonObject row = list[i].toObject();
        const QJsonObject profile = profiles.value(row[u"user_id"_s].toString());
        if (!profile.isEmpty()) {
            // The username stands in when the full name is not a string, such as null.
            const QJsonValue full = profile[u"full_name"_s];
            row[u"owner_name"_s] = full.isString() ? full : profile[u"username"_s];
            row[u"owner_avatar"_s] = profile[u"avatar_url"_s];
        }
        // Only a positive mark is written; without the key fromJson reads false.
        if (marks.contains(row[u"id"_s].toString()))
            row[u"is_favorite"_s] = true;
        // Photos in their stored order.
        QJsonArray images = row[u"property_images"_s].toArray();
        QList<QJsonValue> sorted(images.begin(), images.end());
        // Photos with equal `image_order` keep the order in which they came, and a missing number
        // counts as 0. The order matters because getMainImage falls back to the first photo.
        std::stable_sort(
            sorted.begin(), sorted.end(), [](const QJsonValue& a, const QJsonValue& b) {
                return a[u"image_order"_s].toInteger() < b[u"image_order"_s].toInteger();
            });
        if (row.contains(u"property_images"_s)) {
            QJsonArray ordered;
            for (const QJsonValue& image : sorted)
                ordered.append(image);
            row[u"property_images"_s] = ordered;
        }
        list[i] = row;
    }
    co_return listFromRows<RealEstateProperty>(list);
}

QCoro::Task<QList<RealEstateProperty>>
RealEstateService::listingsOf(supabase::PostgrestFilterBuilder query, bool owners) {
    // Lets a failed query pass through as an exception; the callers wrap the whole task in softly,
    // which puts their fallback in its place.
    const supabase::PostgrestResponse rows = co_await query;
    co_return co_await withOwnersAndMarks(rows.data, owners);
}

QCoro::Task<QList<RealEstateProperty>>
RealEstateService::getProperties(int limit, std::optional<PropertyType> propertyType,
                                 std::optional<PropertyPurpose> purpose) {
    // Set only in the handler. failureText is called there, while the exception is still being
    // handled, and the text is raised after the block. A successful read returns from inside the
    // try, so the last line is reached only on failure. The other raising reads follow the same
    // pattern.
    QString failure;
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kListings).select(kListingSelect);
        query.eq(u"is_active"_s, true);
        // Each filter narrows the query only when set; with both set a listing has to match both.
        if (propertyType)
            query.eq(u"property_type"_s, toString(*propertyType));
        if (purpose)
            query.eq(u"purpose"_s, toString(*purpose));
        // Both ends of a range are inclusive, so a limit of 20 asks for rows 0 to 19. A limit of
        // zero or below is raised to 1, which keeps the end from falling before the start.
        query.order(u"created_at"_s, {.ascending = false}).range(0, std::max(1, limit) - 1);
        const supabase::PostgrestResponse rows = co_await query;
        co_return co_await withOwnersAndMarks(rows.data, true);
    } catch (const std::exception&) {
        failure = real_estate::failureText(u"فشل في تحميل العقارات: "_s);
    }
    real_estate::raise(failure);
}

QCoro::Task<QList<RealEstateProperty>> RealEstateService::searchProperties(QString text) {
    // Trimmed once, and the same text is used for the query and for the literal check, so the two
    // cannot disagree over outer spaces.
    const QString q = text.trimmed();
    QString failure;
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kListings).select(kListingSelect);
        // A listing is found when at least one of the four columns contains the text. The limit
        // counts rows before the literal check below, so fewer than kSearchLimit may be left.
        query.eq(u"is_active"_s, true)
            .or_(LikePattern::anyColumnContains(
                {u"title"_s, u"description"_s, u"city"_s, u"district"_s}, q))
            .order(u"created_at"_s, {.ascending = false})
            .limit(kSearchLimit);
        const supabase::PostgrestResponse rows = co_await query;
        QList<RealEstateProperty> found = co_await withOwnersAndMarks(rows.data, true);
        // "*" is the interface's own wildcard: only a literal match stays.
        found.removeIf([&q](const RealEstateProperty& p) {
            // Has to cover the same four columns as the query; one missing here would throw away
            // rows the query rightly found. A missing district is compared as an empty text.
            return !LikePattern::containsLiterally(p.title, q) &&
                   !LikePattern::containsLiterally(p.description, q) &&
                   !LikePattern::containsLiterally(p.city, q) &&
                   !LikePattern::containsLiterally(p.district.value_or(QString()), q);
        });
        co_return found;
    } catch (const std::exception&) {
        failure = real_estate::failureText(u"فشل في البحث: "_s);
    }
    real_estate::raise(failure);
}

QCoro::Task<QList<RealEstateProperty>> RealEstateService::matchNewest(QString text, int limit) {
    // Searches in memory among the newest active listings, so nothing older than that pool is
    // found. Title, description and city are compared, not the district. A failure to load the
    // pool is not caught here and reaches the caller with getProperties' text.
    const QString q = text.trimmed();
    const QList<RealEstateProperty> newest = co_await getProperties(kGlobalSearchPool);
    QList<RealEstateProperty> out;
    for (const RealEstateProperty& p : newest) {
        // Checked before adding, so a limit of zero gives an empty list. Matches keep the
        // newest-first order of the pool.
        if (out.size() >= limit)
            break;
        if (LikePattern::containsLiterally(p.title, q) ||
            LikePattern::containsLiterally(p.description, q) ||
            LikePattern::containsLiterally(p.city, q))
            out.append(p);
    }
    co_return out;
}

QCoro::Task<std::optional<RealEstateProperty>> RealEstateService::getProperty(QString id) {
    // What is no id names no listing.
    if (QUuid::fromString(id.trimmed()).isNull())
        co_return std::nullopt;
    QString failure;
    try {
        // The id is brought to one spelling before it goes into the filter.
        const QString key = real_estate::canonicalId(id);
        supabase::PostgrestFilterBuilder query = m_requests->from(kListings).select(kListingSelect);
        // Only an active listing is found. One that is switched off gives the same empty answer as
        // one that does not exist, while a failed read raises; callers can tell these two cases
        // apart.
        query.eq(u"id"_s, key).eq(u"is_active"_s, true).limit(1);
        const supabase::PostgrestResponse rows = co_await query;
        const QList<RealEstateProperty> found = co_await withOwnersAndMarks(rows.data, true);
        if (found.isEmpty())
            co_return std::nullopt;
        co_return found.first();
    } catch (const std::exception&) {
        failure = real_estate::failureText(u"فشل في تحميل العقار: "_s);
    }
    real_estate::raise(failure);
}

QCoro::Task<std::optional<RealEstateProperty>> RealEstateService::refreshOwnProperty(QString id) {
    // Unlike getProperty this has no active filter, so a listing its owner has switched off can
    // still be read. A failed read is logged and looks the same as a listing not found.
    const QUuid key = QUuid::fromString(id.trimmed());
    if (key.isNull())
        co_return std::nullopt;
    supabase::PostgrestFilterBuilder query = m_requests->from(kListings).select(kListingSelect);
    query.eq(u"id"_s, key.toString(QUuid::WithoutBraces)).limit(1);
    auto read = listingsOf(query, true);
    const QList<RealEstateProperty> found = co_await api::softly(
        std::move(read), QList<RealEstateProperty>(), lcRealEstate, "listing read again");
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found.first();
}

QCoro::Task<QList<RealEstateProperty>> RealEstateService::getUserProperties() {
    const auto me = userId();
    if (!me)
        co_return QList<RealEstateProperty>();
    supabase::PostgrestFilterBuilder query = m_requests->from(kListings).select(kListingSelect);
    // No active filter, so the user's switched-off listings are included.
    query.eq(u"user_id"_s, *me).order(u"created_at"_s, {.ascending = false});
    // Owner profiles are not fetched, so the owner name and picture stay unset. Favourite marks
    // are still added.
    auto read = listingsOf(query, false);
    co_return co_await api::softly(std::move(read), QList<RealEstateProperty>(), lcRealEstate,
                                   "own listings");
}

QCoro::Task<PropertyPage> RealEstateService::getUserPropertiesPage(int offset, int limit) {
    const auto me = userId();
    // Signed out, or with no room on the page, the answer is an empty page and no request is sent.
    if (!me || limit <= 0)
        co_return PropertyPage();
    QString failure;
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kListings).select(kListingSelect);
        // One row past the page tells whether another follows, without a count.
        const qint64 from = qMax(0, offset);
        // The second sort key settles listings with equal creation times; without it their order
        // could differ between requests, and a row could show up on two pages or on none. Ranges
        // are inclusive: offset 20 and limit 10 ask for rows 20 to 30, which is 11.
        query.eq(u"user_id"_s, *me)
            .order(u"created_at"_s, {.ascending = false})
            .order(u"id"_s, {.ascending = false})
            .range(from, from + limit);
        const supabase::PostgrestResponse rows = co_await query;
        QJsonArray list = rows.data.toArray();
        PropertyPage page;
        // With a limit of 10, 11 rows mean that more follow and the extra one is dropped, while 10
        // or fewer mean this is the last page. Cutting comes before the marks are read, so none
        // are fetched for a row that is not shown.
        page.more = list.size() > limit;
        while (list.size() > limit)
            list.removeLast();
        page.listings = co_await withOwnersAndMarks(list, false);
        co_return page;
    } catch (const std::exception&) {
        // No prefix here, unlike the other raising reads.
        failure = real_estate::failureText(QString());
    }
    real_estate::raise(failure);
}

QCoro::Task<QList<RealEstateProperty>> RealEstateService::getFavoriteProperties() {
    const auto me = userId();
    if (!me)
        co_return QList<RealEstateProperty>();
    // Starts from the favourites and embeds the listing with its photos in each row. The inner
    // join leaves out a favourite whose listing cannot be read. The order is by when the mark was
    // set, newest first, not by the age of the listing.
    supabase::PostgrestFilterBuilder query =
        m_requests->from(kFavorites)
            .select(u"created_at,real_estate_properties!inner(*,property_images(*))"_s);
    query.eq(u"user_id"_s, *me).order(u"created_at"_s, {.ascending = false});
    auto read = api::rowsOf(query);
    const QJsonArray rows =
        co_await api::softly(std::move(read), QJsonArray(), lcRealEstate, "favourites");
    QJsonArray listings;
    for (const QJsonValue& row : rows) {
        // Unwraps the embedded listing, so that the rows have the same shape as those of a direct
        // listing query.
        const QJsonValue listing = row[u"real_estate_properties"_s];
        if (listing.isObject())
            listings.append(listing);
    }
    // Owners and marks are read softly themselves.
    QList<RealEstateProperty> out = co_await withOwnersAndMarks(listings, true);
    // Set outright, because the mark lookup falls back to no marks when it fails, and a listing in
    // this list is a favourite by definition.
    for (RealEstateProperty& p : out)
        p.isFavorite = true;
    co_return out;
}

QCoro::Task<bool> RealEstateService::toggleFavorite(QString id) {
    const QString prefix = u"فشل في تحديث المفضلة: "_s;
    // Returns the state after the call: true when the listing is now a favourite, false when it no
    // longer is. The present state is read from the server and not taken from the caller, so an
    // outdated screen cannot turn the switch the wrong way.
    const auto me = userId();
    if (!me)
        real_estate::refuse(prefix, kSignInFirst);
    QString failure;
    try {
        const QString key = real_estate::canonicalId(id);
        supabase::PostgrestFilterBuilder find = m_requests->from(kFavorites).select(u"id"_s);
        find.eq(u"user_id"_s, *me).eq(u"property_id"_s, key);
        const supabase::PostgrestResponse found = co_await find;
        if (found.data.toArray().isEmpty()) {
            const QJsonObject row{{u"user_id"_s, *me}, {u"property_id"_s, key}};
            supabase::PostgrestFilterBuilder insert = m_requests->from(kFavorites).insert(row);
            try {
                co_await insert;
            } catch (const supabase::BackendError& e) {
                // Another tap stored it first: it is a favourite.
                if (e.code != u"23505"_s)
                    throw;
            }
            co_return true;
        }
        supabase::PostgrestFilterBuilder remove = m_requests->from(kFavorites).remove();
        // Removes by user and listing, not by the row id found above, and still answers false when
        // another call has already taken the row away.
        remove.eq(u"user_id"_s, *me).eq(u"property_id"_s, key);
        co_await remove;
        co_return false;
    } catch (const std::exception&) {
        failure = real_estate::failureText(prefix);
    }
    real_estate::raise(failure);
}

QCoro::Task<QString> RealEstateService::createProperty(RealEstateProperty listing) {
    QString newId;
    QString owner;
    QString failure;
    bool failed = false;
    const QString prefix = u"فشل في إنشاء العقار: "_s;
    const auto me = userId();
    if (!me)
        real_estate::refuse(prefix, kSignInFirst);
    // The sign-in and the rules are checked before anything is sent, so a refused listing leaves
    // nothing behind.
    if (const QString problem = property_rules::listingProblem(listing); !problem.isEmpty())
        real_estate::refuse(prefix, problem);
    try {
        // The owner comes from the session, not from the listing passed in; writtenColumns leaves
        // out that listing's own user id.
        QJsonObject row = writtenColumns(listing);
        row[u"user_id"_s] = *me;
        supabase::PostgrestFilterBuilder insert = m_requests->from(kListings).insert(row);
        // Asks for just the new id. single() makes the answer one object instead of a list, which
        // is why the id can be read from it directly below.
        insert.select(u"id"_s).single();
        const supabase::PostgrestResponse answer = co_await insert;
        newId = answer.data[u"id"_s].toString();
        owner = *me;
    } catch (const std::exception&) {
        failed = true;
        failure = real_estate::failureText(prefix);
    }
    if (failed)
        real_estate::raise(failure);
    // Runs only after the listing is stored. A failure here is logged and not raised, since an
    // error would tell the caller that the listing was not created and invite a second one.
    if (NotificationsApi* notifications = m_options.notifications) {
        try {
            const QStringList followers = co_await notifications->getUserFollowers(owner);
            if (!followers.isEmpty())
                co_await notifications->notifyNewProperty(followers, newId, owner);
        } catch (const std::exception& e) {
            qCDebug(lcRealEstate) << "خطأ في إرسال إشعارات العقار الجديد: "
                                  << ErrorUtils::errorText(e);
        }
    }
    co_return newId;
}

QCoro::Task<PropertyPhotosOutcome> RealEstateService::uploadPropertyImages(QString propertyId,
                                                                           QStringList paths) {
    // Works in two stages: each photo is prepared and uploaded by itself, then the rows of all
    // that succeeded are inserted together. Only a missing sign-in, missing media or a bad listing
    // id raises; trouble with single photos is counted in `failed`, and `urls` holds the photos
    // that are fully stored.
    PropertyPhotosOutcome out;
    QString me;
    QString key;
    QString failure;
    bool failed = false;
    const QString prefix = u"فشل في رفع الصور: "_s;
    const auto uid = userId();
    if (!uid)
        real_estate::refuse(prefix, kSignInFirst);
    if (!m_options.media)
        real_estate::refuse(prefix, u"رفع الصور غير متاح"_s);
    me = *uid;
    try {
        // Checked before the first upload, so a bad id cannot leave files in storage that no
        // listing names.
        key = real_estate::canonicalId(propertyId);
    } catch (const std::exception&) {
        failed = true;
        failure = real_estate::failureText(prefix);
    }
    if (failed)
        real_estate::raise(failure);
    qCDebug(lcRealEstate) << "DEBUG: بدء رفع " << paths.size() << " صورة للعقار " << key;
    MediaApi* media = m_options.media;
    QJsonArray rows;
    // Filled in step with `rows`, one entry for each uploaded photo: the paths for taking files
    // back, the addresses for the answer.
    QStringList objects;
    QStringList urls;
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths.at(i);
        // Counts the photo as failed and logs why; the loop then goes on with the next one.
        const auto skip = [&out, i](const QString& why) {
            ++out.failed;
            qCDebug(lcRealEstate) << "DEBUG: خطأ شامل في رفع الصورة " << i << ": " << why;
        };
        // Judged by the size on disk, so an oversized file is never loaded into memory.
        if (QFileInfo(path).size() > property_rules::kMaxPhotoBytes) {
            skip(u"الصورة أكبر من 20 ميغابايت"_s);
            continue;
        }
        try {
            const QByteArray bytes = co_await media->readLocalFileOffThread(path);
            qCDebug(lcRealEstate) << "DEBUG: حجم الملف: " << bytes.size() << " بايت";
            const PreparedPhoto photo = co_await preparePhotoOffThread(bytes);
            if (!photo.problem.isEmpty()) {
                skip(photo.problem);
                continue;
            }
            const QString object = photoPath(me, key, QDateTime::currentMSecsSinceEpoch(), i);
            const QString url = co_await media->uploadMedia(photo.jpeg, object);
            qCDebug(lcRealEstate) << "DEBUG: تم رفع الملف بنجاح: " << object;
            // The order is the photo's place in the caller's list, so a failure leaves a gap: if
            // the second of three fails, the others get 0 and 2. The main photo is the first one
            // that went up, since `rows` is still empty at that moment. If photo 0 fails, photo 1
            // becomes the main one.
            rows.append(QJsonObject{{u"property_id"_s, key},
                                    {u"image_url"_s, url},
                                    {u"image_order"_s, i},
                                    {u"is_main"_s, rows.isEmpty()}});
            objects.append(object);
            urls.append(url);
        } catch (const std::exception& e) {
            skip(ErrorUtils::errorText(e));
        }
    }
    // The rows of every photo that went up, in one insert; refused, their files go too.
    bool refused = false;
    if (!rows.isEmpty()) {
        try {
            supabase::PostgrestFilterBuilder insert = m_requests->from(kImages).insert(rows);
            co_await insert;
            // Handed out only once the rows are stored, so a refused insert leaves the list empty.
            out.urls = urls;
        } catch (const std::exception& e) {
            refused = true;
            qCDebug(lcRealEstate) << "photo rows refused:" << ErrorUtils::errorText(e);
        }
    }
    if (refused) {
        // The uploaded photos now count as failed too. With five paths, one skipped and four
        // refused, `failed` ends at 5.
        out.failed += int(rows.size());
        try {
            co_await media->removeMedia(objects);
        } catch (const std::exception& e) {
            // A failed clean-up is only logged; the caller still gets the counts.
            qCDebug(lcRealEstate) << "files of refused photo rows stay:"
                                  << ErrorUtils::errorText(e);
        }
    }
    qCDebug(lcRealEstate) << "DEBUG: تم رفع " << out.urls.size() << " صورة بنجاح";
    co_return out;
}

QCoro::Task<> RealEstateService::updateProperty(QString id, RealEstateProperty listing) {
    // Signed out, the write below says so first.
    const QString problem = userId() ? property_rules::listingProblem(listing) : QString();
    if (!problem.isEmpty())
        throw UserFacingError(kUpdateFailed + problem);
    // Replaces all the editable columns at once, so the caller has to pass a complete listing: an
    // optional left unset overwrites the stored value. To change single columns, use
    // updatePropertyColumns.
    QJsonObject row = writtenColumns(listing);
    row[u"is_active"_s] = listing.isActive;
    co_await updatePropertyColumns(id, row);
}

QCoro::Task<> RealEstateService::updatePropertyColumns(QString id, QJsonObject columns) {
    QString failure;
    bool failed = false;
    const auto me = userId();
    if (!me)
        real_estate::refuse(kUpdateFailed, kSignInFirst);
    // Partial updates do not pass through listingProblem, so phone numbers are checked here. An
    // absent or null number is let through, which is how a number is cleared.
    for (const QString& key : QStringList{u"contact_phone"_s, u"contact_whatsapp"_s}) {
        const QJsonValue v = columns.value(key);
        if (v.isString() && !property_rules::isPhoneNumber(v.toString()))
            real_estate::refuse(kUpdateFailed, u"الرقم غير صالح: أرقام فقط مع + في البداية"_s);
    }
    try {
        // Stamped here, so every caller gets it, and a value passed in for this column is
        // replaced.
        columns[u"updated_at"_s] = nowUtc();
        supabase::PostgrestFilterBuilder update = m_requests->from(kListings).update(columns);
        // The user id in the filter limits the write to the caller's own listings. Columns not
        // named keep their stored values.
        update.eq(u"id"_s, real_estate::canonicalId(id)).eq(u"user_id"_s, *me);
        co_await update;
    } catch (const std::exception&) {
        failed = true;
        failure = real_estate::failureText(kUpdateFailed);
    }
    if (failed)
        real_estate::raise(failure);
}

QCoro::Task<> RealEstateService::updatePropertyActiveStatus(QString id, bool active) {
    QJsonObject columns;
    // Sends one column, so the switch cannot overwrite other fields with what a screen still
    // holds.
    columns.insert(u"is_active"_s, active);
    co_await updatePropertyColumns(id, columns);
}

QCoro::Task<> RealEstateService::deleteProperty(QString id) {
    QString failure;
    bool failed = false;
    const QString prefix = u"فشل في حذف العقار: "_s;
    const auto me = userId();
    if (!me)
        real_estate::refuse(prefix, kSignInFirst);
    try {
        const QString key = real_estate::canonicalId(id);
        // The files first: the photo rows name them and go with the listing.
        supabase::PostgrestFilterBuilder photos = m_requests->from(kImages).select(u"image_url"_s);
        photos.eq(u"property_id"_s, key);
        const supabase::PostgrestResponse rows = co_await photos;
        QStringList objects;
        for (const QJsonValue& row : rows.data.toArray()) {
            // Turns the public address back into the path storage knows the file by; an address
            // from elsewhere gives an empty path and fails the next check.
            const QString object = storagePathOf(row[u"image_url"_s].toString());
            // Only files in the caller's own folder are removed. The slash is part of the test so
            // that the whole first segment has to match, not just its beginning.
            if (object.startsWith(*me + u'/'))
                objects.append(object);
        }
        // A failure to remove the files is logged and does not stop the deletion, so the owner can
        // still get rid of the listing.
        if (!objects.isEmpty() && m_options.media) {
            try {
                co_await m_options.media->removeMedia(objects);
            } catch (const std::exception& e) {
                qCDebug(lcRealEstate) << "photo files not removed:" << ErrorUtils::errorText(e);
            }
        }
        supabase::PostgrestFilterBuilder remove = m_requests->from(kListings).remove();
        // Matches on the owner as well as the id, like the update.
        remove.eq(u"id"_s, key).eq(u"user_id"_s, *me);
        co_await remove;
    } catch (const std::exception&) {
        failed = true;
        failure = real_estate::failureText(prefix);
    }
    if (failed)
        real_estate::raise(failure);
}

QCoro::Task<> RealEstateService::reportProperty(QString id) {
    QString failure;
    bool failed = false;
    const QString prefix = u"فشل في الإبلاغ: "_s;
    const auto me = userId();
    if (!me)
        real_estate::refuse(prefix, kSignInFirst);
    try {
        // The reason is fixed and the details stay null, since the caller passes nothing but the
        // listing's id.
        const QJsonObject row{{u"reporter_id"_s, *me},
                              {u"property_id"_s, real_estate::canonicalId(id)},
                              {u"reason"_s, u"inappropriate"_s},
                              {u"details"_s, QJsonValue::Null}};
        supabase::PostgrestFilterBuilder insert = m_requests->from(kReports).insert(row);
        co_await insert;
    } catch (const std::exception&) {
        failed = true;
        failure = real_estate::failureText(prefix);
    }
    if (failed)
        real_estate::raise(failure);
}

QCoro::Task<> RealEstateService::incrementViewsCount(QString id) {
    // Nothing is raised from here, not even for a bad id: a view that was not counted must not
    // disturb the page being opened. Adding one is left to a database function, so there is no
    // read followed by a write on this side.
    try {
        const auto args =
            supabase::RpcArguments().add(u"property_uuid"_s, real_estate::canonicalId(id));
        supabase::PostgrestFilterBuilder call =
            m_requests->rpc(u"increment_property_views"_s, args);
        co_await call;
        qCDebug(lcRealEstate) << "تم تحديث المشاهدات باستخدام RPC (property_uuid)";
    } catch (const std::exception& e) {
        qCDebug(lcRealEstate) << "فشل في تحديث المشاهدات نهائياً: " << ErrorUtils::errorText(e);
    }
}

QCoro::Task<PropertyStats> RealEstateService::fetchPropertyStats(QString id, int knownViews) {
    PropertyStats stats;
    // Stands until the server gives a number, and stays if the id is no id or the read fails.
    stats.views = knownViews;
    const QUuid uuid = QUuid::fromString(id.trimmed());
    if (uuid.isNull())
        co_return stats;
    const QString key = uuid.toString(QUuid::WithoutBraces);
    supabase::PostgrestFilterBuilder views = m_requests->from(kListings).select(u"views_count"_s);
    views.eq(u"id"_s, key).limit(1);
    auto viewsRead = api::rowsOf(views);
    const QJsonArray viewRows =
        co_await api::softly(std::move(viewsRead), QJsonArray(), lcRealEstate, "views");
    // A null count is no number, so it leaves the known value in place.
    if (!viewRows.isEmpty() && viewRows.first()[u"views_count"_s].isDouble())
        stats.views = int(viewRows.first()[u"views_count"_s].toInteger());
    // Exact counts from the backend: no row is fetched to be counted.
    supabase::PostgrestFilterBuilder likes =
        m_requests->from(kReactions).select(u"id"_s, api::exactCount());
    // Reactions of other types share the table, hence the filter on the type.
    likes.eq(u"property_id"_s, key).eq(u"type"_s, u"like"_s);
    auto likesCounted = api::countRows(likes);
    stats.likes = co_await api::softly(std::move(likesCounted), 0, lcRealEstate, "likes count");
    supabase::PostgrestFilterBuilder messages =
        m_requests->from(kPropertyMessages).select(u"id"_s, api::exactCount());
    messages.eq(u"property_id"_s, key);
    auto messagesCounted = api::countRows(messages);
    stats.messages =
        co_await api::softly(std::move(messagesCounted), 0, lcRealEstate, "messages count");
    co_return stats;
}

QCoro::Task<QList<OwnerPropertyChat>> RealEstateService::ownerChats(QString propertyId) {
    QList<OwnerPropertyChat> out;
    // Gives the chats buyers opened about one listing, for the user as its seller. Signed out, or
    // after a failed read, the list is empty.
    const auto me = userId();
    if (!me)
        co_return out;
    try {
        const QString key = real_estate::canonicalId(propertyId);
        supabase::PostgrestFilterBuilder chats =
            m_requests->from(kPropertyChats).select(u"id,buyer_id,created_at"_s);
        chats.eq(u"property_id"_s, key).eq(u"seller_id"_s, *me);
        const supabase::PostgrestResponse rows = co_await chats;
        QStringList chatIds;
        QStringList buyers;
        for (const QJsonValue& row : rows.data.toArray()) {
            OwnerPropertyChat c;
            c.chatId = row[u"id"_s].toString();
            c.buyerId = row[u"buyer_id"_s].toString();
            // The opening time of the chat stands in for the last message until one is found
            // below.
            c.lastTime = QDateTime::fromString(row[u"created_at"_s].toString(), Qt::ISODateWithMs);
            chatIds.append(c.chatId);
            buyers.append(c.buyerId);
            out.append(c);
        }
        if (out.isEmpty())
            co_return out;
        // The profiles are read softly, so if that fails the chats are still listed, only without
        // names and pictures.
        const QHash<QString, QJsonObject> profiles = co_await profilesOf(buyers);
        // The newest message of each chat: the listing's messages, newest first, first seen.
        supabase::PostgrestFilterBuilder messages =
            m_requests->from(kPropertyMessages).select(u"chat_id,content,created_at"_s);
        messages.in(u"chat_id"_s, QJsonArray::fromStringList(chatIds))
            .order(u"created_at"_s, {.ascending = false})
            .limit(500);
        const supabase::PostgrestResponse last = co_await messages;
        QHash<QString, QJsonObject> newest;
        for (const QJsonValue& m : last.data.toArray())
            if (!newest.contains(m[u"chat_id"_s].toString()))
                newest.insert(m[u"chat_id"_s].toString(), m.toObject());
        for (OwnerPropertyChat& c : out) {
            const QJsonObject p = profiles.value(c.buyerId);
            const QJsonValue full = p[u"full_name"_s];
            // An empty full name counts as missing here and gives way to the username.
            c.buyerName = full.isString() && !full.toString().isEmpty()
                              ? full.toString()
                              : p[u"username"_s].toString();
            c.buyerAvatar = p[u"avatar_url"_s].toString();
            const QJsonObject m = newest.value(c.chatId);
            // A chat with no message row keeps its opening time and an empty last message.
            if (!m.isEmpty()) {
                c.lastMessage = m[u"content"_s].toString();
                c.lastTime =
                    QDateTime::fromString(m[u"created_at"_s].toString(), Qt::ISODateWithMs);
            }
        }
        // Has to follow the loop above, which sets the final times. The latest activity comes
        // first, and chats with equal times keep the order in which they were read.
        std::stable_sort(out.begin(), out.end(),
                         [](const OwnerPropertyChat& a, const OwnerPropertyChat& b) {
                             return a.lastTime > b.lastTime;
                         });
    } catch (const std::exception& e) {
        qCDebug(lcRealEstate) << "owner chats not read:" << ErrorUtils::errorText(e);
        // Drops chats already gathered when a later step fails, so the caller never gets entries
        // without their names and messages filled in.
        out.clear();
    }
    co_return out;
}

} // namespace halvio
