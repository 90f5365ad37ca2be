#pragma once

#include "app/posts/post.h"
#include "app/publishing/space_post.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace halvio {

class PostCreateApi;
namespace supabase {
class SupabaseClient;
}

// Publishing into a space and reading the posts of the spaces a user follows. The backend
// decides who may post (the owner and the posting roles) and what a reader sees of a post
// (anonymity, visibility); the service's own check only words the refusal.
class SpacePostsService {
public:
    struct Options {
        supabase::SupabaseClient* client = nullptr;
        PostCreateApi* posts = nullptr; // the refresh counter, the clock offset, hashtags, mentions
        // The place library: a new place's id, and the link of a place to a post.
        std::function<QCoro::Task<std::optional<QString>>(QString name, double latitude,
                                                          double longitude)>
            createLocation;
        std::function<QCoro::Task<bool>(QString locationId, QString postId)> attachPostLocation;
    };

    struct NewSpacePost {
        QString spaceId;
        QString content;
        QStringList mediaUrls;
        std::optional<QString> linkUrl;
        std::optional<QJsonObject> linkMeta;
        std::optional<QString> bgColor;
        std::optional<QString> beforeImage;
        std::optional<QString> afterImage;
        bool isBeforeAfter = false;
        std::optional<QStringList> sliderImages;
        bool isSlider = false;
        bool isAnonymous = false;
        std::optional<QJsonObject> location;
        std::optional<QString> publishKey;
        // The choices of the post settings page hold for a space post too.
        PostPrivacy privacy = PostPrivacy::Everyone;
        std::optional<QString> commentPermission;
        bool isAiContent = false;
    };

    explicit SpacePostsService(Options options);
    // The place library is handed in once the composition root has it.
    Options& options() { return m_options; }

    // The new post; throws std::runtime_error whose text begins with a user-facing reason.
    QCoro::Task<SpacePost> createSpacePost(NewSpacePost post);
    // One page of the followed spaces' posts, newest first, without muted or blocked writers;
    // empty on any failure.
    QCoro::Task<QList<SpacePost>> getFollowedSpacesPosts(int limit, int offset = 0);
    static Post convertToFeedPost(const SpacePost& post);

    // The stored type of a new space post.
    static QString storedType(const QStringList& mediaUrls, const std::optional<QString>& linkUrl);
    // The reason of a failed publish, from what failed.
    static QString refusalText(const std::exception& error);

    QCoro::Task<QSet<QString>> _fetchBlockedUserIds();
    QCoro::Task<QSet<QString>> _fetchMutedUserIds();

private:
    QCoro::Task<SpacePost> publish(NewSpacePost post);
    QCoro::Task<> attachPlace(QJsonObject location, QString postId);

    Options m_options;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
