#pragma once

#include "app/reactions/reaction_model.h"
#include "app/reactions/reaction_service.h"

#include "app/places/places_api.h"
#include "app/post_card/body/post_body_services.h"
#include "app/posts/post_file.h"
#include "app/posts/post_person.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The reads the post card makes itself: the reader's relation to a space or community and the
// feeling its author attached. Every read fails quietly (none), as the card shows a waiting mark
// or nothing for them.
class PostCardApi {
public:
    explicit PostCardApi(supabase::SupabaseClient& client);

    std::optional<QString> currentUserId() const;

    // Whether the signed-in reader follows the space; none signed out or on failure.
    QCoro::Task<std::optional<bool>> isFollowingSpace(QString spaceId);
    // "member", "pending" or "none"; none signed out or on failure.
    QCoro::Task<std::optional<QString>> communityMembershipStatus(QString communityId);

    struct Feeling {
        std::optional<int> reactionId;
        std::optional<QString> reactionText;
    };
    // The post's `reaction_id` (an integer, or a text holding one) and `reaction_text`; none
    // when the row is missing or the read fails.
    QCoro::Task<std::optional<Feeling>> fetchPostFeeling(QString postId);
    // The author's name and mark from the profile row; none when it is missing or unreadable.
    QCoro::Task<std::optional<BodyAuthor>> fetchBodyAuthor(QString userId);

    // The same reads for a page of posts at once, one request each (the people mentioned take
    // a second one for their profiles). A post the reader may not read, or without rows, has
    // no entry; none when the read failed.
    QCoro::Task<std::optional<QHash<QString, QList<PostPerson>>>>
    fetchMentionsOf(QStringList postIds);
    // Attachments oldest first, as for one post.
    QCoro::Task<std::optional<QHash<QString, QList<PostFile>>>> fetchFilesOf(QStringList postIds);
    QCoro::Task<std::optional<QHash<QString, Feeling>>> fetchFeelingsOf(QStringList postIds);
    // The feeling and activity catalogue the feelings are read against; never fails.
    QCoro::Task<QList<ReactionModel>> fetchFeelingCatalog();
    // Records one view by the signed-in reader of each post; answers the posts whose view was
    // new (empty signed out). None when the backend refused the set (a post gone or not
    // readable): the caller then records them one by one.
    QCoro::Task<std::optional<QSet<QString>>> recordViewsOf(QStringList postIds);

    // A post's place (id, name, coordinates), read with PlacesApi::getPostWithLocation; none
    // when the post is missing, has no place, or the read fails.
    struct Place {
        std::optional<QString> id;
        std::optional<QString> name;
        std::optional<double> latitude;
        std::optional<double> longitude;
    };
    // A post found without a place is not read again by this reader's cards (a list builds
    // its cards again as it scrolls).
    QCoro::Task<std::optional<Place>> getPostWithLocation(QString postId);
    // The ids among `userIds` with a story not yet expired, in one read; throws on failure.
    QCoro::Task<QSet<QString>> activeStoryAuthors(QStringList userIds);

    // A story's views and likes from the backend's own count, else counted from its rows;
    // zeros when neither can be read. Never fails.
    struct StoryStats {
        int views = 0;
        int likes = 0;
    };
    QCoro::Task<StoryStats> getStoryStats(QString storyId);

private:
    supabase::SupabaseClient& m_client;
    QSet<QString> m_placeless;
    // Posts with their places; it asks no outside service.
    PlacesApi m_places{m_client, PlacesApi::Options{.postsRefresh = nullptr, .geocoder = {}}};
    ReactionService m_reactions{m_client};
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
