/*
 * Reads and writes places and their posts through database requests, and asks a geocoder when the
 * stored places give no match. Ids pass through canonicalId before they reach a filter or an
 * insert, while search text goes through LikePattern. Database requests start from m_requests,
 * which ends them when this object goes. Errors are logged and turned into an empty result, except
 * in readPostWithLocation, which lets them reach its caller.
 */
#include "app/places/places_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/core/like_pattern.h"
#include "platform/geocoder/geocoder_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/notifier.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcPlaces, "halvio.places")

namespace {

const QString kLocations = u"locations"_s;
const QString kPostLocations = u"post_locations"_s;
const QString kFeed = u"posts_feed"_s;
const QString kLocationColumns = u"id,name,latitude,longitude,created_at"_s;

// Ids go into filters only in their canonical form.
std::optional<QString> canonicalId(const QString& text) {
    // Text that is no UUID gives no value, so callers stop before sending a request. Surrounding
    // spaces and braces are removed on the way.
    const QUuid id = QUuid::fromString(text.trimmed());
    if (id.isNull())
        return std::nullopt;
    return id.toString(QUuid::WithoutBraces);
}

} // namespace

// m_geocoder is built from m_options, not from the parameter, which has been moved from by then;
// this relies on m_options being declared first.
PlacesApi::PlacesApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(std::move(options))
    , m_geocoder(std::make_unique<geocoder::GeocoderClient>(m_options.geocoder)) {}

PlacesApi::~PlacesApi() = default;

QCoro::Task<QList<PlaceResult>> PlacesApi::searchLocations(QString query) {
    const QString text = query.trimmed();
    if (text.isEmpty())
        co_return QList<PlaceResult>();
    QList<PlaceResult> stored;
    try {
        supabase::PostgrestFilterBuilder request =
            m_requests->from(kLocations).select(kLocationColumns);
        // The chain's result is dropped and request itself is awaited, so these calls must change
        // the builder in place.
        request.ilike(u"name"_s, LikePattern::contains(text))
            .order(u"created_at"_s, {.ascending = false})
            .limit(kStoredHits);
        const supabase::PostgrestResponse rows = co_await request;
        for (const QJsonValue& row : rows.data.toArray()) {
            if (!row.isObject())
                continue;
            // The limit applies before the literal check: if 20 rows arrive and 3 are dropped, 17
            // are returned, and if all are dropped the geocoder is asked.
            PlaceResult place = PlaceResult::fromMap(row.toObject());
            // "*" matched any one character: only a real match stays.
            if (LikePattern::containsLiterally(place.name, text))
                stored.append(place);
        }
    } catch (const std::exception& e) {
        // A failed read ends the search here: the geocoder is asked only when the table was read
        // and gave no match.
        qCDebug(lcPlaces) << "stored places not read:" << ErrorUtils::errorText(e);
        co_return QList<PlaceResult>();
    }
    if (!stored.isEmpty())
        co_return stored;
    co_return co_await geocode(text);
}

QCoro::Task<QList<PlaceResult>> PlacesApi::geocode(QString query) {
    QList<PlaceResult> out;
    try {
        geocoder::GeocoderClient* client = m_geocoder.get();
        if (!client->settings().isValid())
            co_return out;
        const QList<geocoder::GeocodedPlace> hits = co_await client->search(query);
        for (const geocoder::GeocodedPlace& hit : hits) {
            PlaceResult place;
            place.name = hit.name;
            place.latitude = hit.latitude;
            place.longitude = hit.longitude;
            place.source = u"nominatim"_s;
            out.append(place);
        }
    } catch (const std::exception& e) {
        // Nothing of the API is touched here: it may be gone (its client ended the request).
        qCDebug(lcPlaces) << "outside place search gave nothing:" << e.what();
        // Hits gathered before an exception are dropped, so the caller gets all or nothing.
        out.clear();
    }
    co_return out;
}

QCoro::Task<std::optional<QString>> PlacesApi::createLocation(QString name, double latitude,
                                                              double longitude) {
    try {
        const auto args = supabase::RpcArguments()
                              .add(u"p_name"_s, name.trimmed())
                              .add(u"p_latitude"_s, latitude)
                              .add(u"p_longitude"_s, longitude);
        supabase::PostgrestFilterBuilder call = m_requests->rpc(u"create_location"_s, args);
        const supabase::PostgrestResponse answer = co_await call;
        // toString gives an empty string for any JSON value that is not a string, so an unexpected
        // answer counts as a failure too.
        const QString id = answer.data.toString();
        if (id.isEmpty())
            co_return std::nullopt;
        co_return id;
    } catch (const std::exception& e) {
        qCDebug(lcPlaces) << "place not stored:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> PlacesApi::attachPostLocation(QString locationId, QString postId) {
    const auto location = canonicalId(locationId);
    const auto post = canonicalId(postId);
    if (!location || !post)
        co_return false;
    try {
        const QJsonObject row{{u"post_id"_s, *post}, {u"location_id"_s, *location}};
        supabase::PostgrestFilterBuilder insert = m_requests->from(kPostLocations).insert(row);
        co_await insert;
    } catch (const std::exception& e) {
        qCDebug(lcPlaces) << "post not linked to its place:" << ErrorUtils::errorText(e);
        co_return false;
    }
    // Reached only after the insert succeeded; a counter at 4 becomes 5, and without a notifier
    // the result is still true.
    if (m_options.postsRefresh)
        m_options.postsRefresh->set(m_options.postsRefresh->value() + 1);
    co_return true;
}

QCoro::Task<QList<Post>> PlacesApi::getPostsByLocation(QString locationId) {
    QList<Post> posts;
    // An id that is no UUID gives the same empty list as a failed read or a place without posts;
    // callers cannot tell them apart.
    const auto location = canonicalId(locationId);
    if (!location)
        co_return posts;
    try {
        supabase::PostgrestFilterBuilder query = m_requests->from(kFeed).select(u"*"_s);
        query.eq(u"location_id"_s, *location)
            .order(u"created_at"_s, {.ascending = false})
            .limit(kPostsOfPlace);
        const supabase::PostgrestResponse rows = co_await query;
        int skipped = 0;
        posts = listFromRows<Post>(rows.data, &skipped);
    } catch (const std::exception& e) {
        qCDebug(lcPlaces) << "posts of a place not read:" << ErrorUtils::errorText(e);
        posts.clear();
    }
    co_return posts;
}

// An invalid id counts as a missing post, not as a failure; exceptions from the read pass to the
// caller.
QCoro::Task<std::optional<Post>> PlacesApi::readPostWithLocation(QString postId) {
    const auto post = canonicalId(postId);
    if (!post)
        co_return std::nullopt;
    supabase::PostgrestFilterBuilder query = m_requests->from(kFeed).select(u"*"_s);
    query.eq(u"id"_s, *post);
    co_return co_await api::maybeOne<Post>(query);
}

QCoro::Task<std::optional<Post>> PlacesApi::getPostWithLocation(QString postId) {
    try {
        // Awaiting inside the try is what brings an exception from readPostWithLocation to this
        // handler, as the task holds it until then.
        co_return co_await readPostWithLocation(std::move(postId));
    } catch (const std::exception& e) {
        qCDebug(lcPlaces) << "post with its place not read:" << ErrorUtils::errorText(e);
    }
    co_return std::nullopt;
}

} // namespace halvio
