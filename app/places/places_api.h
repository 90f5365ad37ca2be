#pragma once

#include "app/places/place_result.h"
#include "app/posts/post.h"
#include "platform/geocoder/geocoder_settings.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

template <typename T> class Notifier;
namespace geocoder {
class GeocoderClient;
}
namespace supabase {
class SupabaseClient;
}

// The places of posts: the shared place table first, the outside place search only when the
// table knows no match; storing a picked place, linking it to a new post, and reading the
// posts of a place or one post with its place. Post reads go through `posts_feed`, so blocks,
// hidden posts, privacy and anonymity hold here as in the feed.
class PlacesApi {
public:
    struct Options {
        // Raised by one after a post was linked to a place; null: none.
        Notifier<int>* postsRefresh = nullptr;
        // The outside service; invalid settings ask none.
        geocoder::GeocoderSettings geocoder = geocoder::GeocoderSettings::load();
    };

    PlacesApi(supabase::SupabaseClient& client, Options options);
    ~PlacesApi();
    PlacesApi(const PlacesApi&) = delete;
    PlacesApi& operator=(const PlacesApi&) = delete;

    // Stored places whose name holds the query (ignoring case), newest first, at most 20; when
    // there are none, the outside service's hits (no id, source "nominatim"). A blank query
    // asks nothing. Never fails: a failure gives an empty list.
    QCoro::Task<QList<PlaceResult>> searchLocations(QString query);
    // The stored place of that name and spot (made when new); none on failure.
    QCoro::Task<std::optional<QString>> createLocation(QString name, double latitude,
                                                       double longitude);
    // Links the signed-in user's post to the place; true when stored, and then the posts
    // refresh counter moves. A post carries one place.
    QCoro::Task<bool> attachPostLocation(QString locationId, QString postId);
    // The posts of a place the reader may see, newest first, at most 50; empty on failure.
    QCoro::Task<QList<Post>> getPostsByLocation(QString locationId);
    // One post with its place; none when it is missing, not readable or anything fails.
    QCoro::Task<std::optional<Post>> getPostWithLocation(QString postId);
    // The same read for a caller that tells its failure apart: none when the post is missing or
    // not readable, and a failed read raises.
    QCoro::Task<std::optional<Post>> readPostWithLocation(QString postId);

    static constexpr int kStoredHits = 20;
    static constexpr int kPostsOfPlace = 50;

private:
    QCoro::Task<QList<PlaceResult>> geocode(QString query);

    supabase::SupabaseClient& m_client;
    Options m_options;
    std::unique_ptr<geocoder::GeocoderClient> m_geocoder;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
