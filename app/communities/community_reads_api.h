#pragma once

#include "app/communities/model/community.h"
#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace halvio {

class Post;
class PostReadsApi;

namespace supabase {
class SupabaseClient;
}

// What the community screens list: the listed communities, a community's posts and their
// counts, the hub's activity counts and previews, and the search inside one community. The
// backend decides what the reader may see (pending posts, a private community's posts).
class CommunityReadsApi {
public:
    struct Options {
        supabase::SupabaseClient* client = nullptr; // required
        PostReadsApi* posts = nullptr;              // community posts; none: no posts
        // The reader's blocked communities, read when the shared set is still empty.
        std::function<QCoro::Task<QStringList>()> blockedCommunityIds;
        // The shared blocked set; null in a root of its own.
        Notifier<QSet<QString>>* blockedCommunities = nullptr;
    };

    explicit CommunityReadsApi(Options options);
    ~CommunityReadsApi();
    CommunityReadsApi(const CommunityReadsApi&) = delete;
    CommunityReadsApi& operator=(const CommunityReadsApi&) = delete;

    // ---- Listing and posts ----
    // One page of the listed communities (not archived, not disabled, not blocked), newest first.
    QCoro::Task<QList<Community>> fetchCommunities(int limit = 500, int offset = 0);
    QCoro::Task<QList<Post>> fetchCommunityPosts(QString communityId, int limit = 50,
                                                 int offset = 0);
    // How many posts of the community the reader may see: all of them, and those of each kind
    // the community page lists apart.
    struct PostCounts {
        qint64 all = 0;
        qint64 images = 0;
        qint64 videos = 0;
        qint64 audio = 0;
    };
    QCoro::Task<PostCounts> countCommunityPosts(QString communityId);
    // id -> {"posts_24h", "posts_7d"}; one read for every id; never fails.
    QCoro::Task<QHash<QString, QJsonObject>> fetchCommunityActivityCounts(QStringList ids);
    // Counts rows (community_id, created_at) as of `now`: the pure half of the above.
    static QHash<QString, QJsonObject> countActivity(const QStringList& ids, const QJsonArray& rows,
                                                     const QDateTime& now);
    QCoro::Task<QList<QJsonObject>> fetchCommunityPostPreviews(QString communityId);

    // ---- Search inside one community (the backend decides what the caller may see) ----
    // Posts whose text holds `text` literally, newest first, at most 50; empty on failure.
    QCoro::Task<QList<Post>> searchCommunityPosts(QString communityId, QString text);
    // Member rows (user_id, name, username, avatar_url, is_verified, role, joined_at).
    QCoro::Task<QList<QJsonObject>> searchCommunityMembers(QString communityId, QString text);
    QCoro::Task<QList<QJsonObject>> _searchMembersAlternative(QString communityId, QString text);

private:
    QCoro::Task<qint64> countPosts(QString communityId, QString type);
    // Builds the community's posts of `rows` as the page shows them, with reactions.
    QCoro::Task<QList<Post>> communityPosts(QString communityId, QJsonArray rows);

    Options m_options;
    supabase::RequestOwner m_requests;
    // Expires with the API: a wait on a hook's request (not owned here) may outlive it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace halvio
