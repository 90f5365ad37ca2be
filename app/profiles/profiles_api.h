#pragma once

#include "app/accounts/user_profile.h"
#include "app/posts/post.h"
#include "app/posts/post_file.h"
#include "app/profiles/profile_visitor_stats.h"
#include "app/social_graph/follow_stats.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class AccountsApi;
class FollowRequestService;
class PostReadsApi;
class SocialGraphApi;
class UserSettingsApi;

// The profile area's backend calls: the profile as the reader may see it, the visit record and
// the owner's visitor counters. Reads return models; the backend enforces who sees what and the
// client only words it.
class ProfilesApi {
public:
    struct Options {
        UserSettingsApi* settings = nullptr;     // required: the root's
        SocialGraphApi* socialGraph = nullptr;   // required: the root's
        FollowRequestService* follows = nullptr; // required: the root's
        // What its requests belong to; null: itself.
        QObject* requestOwner = nullptr;
    };

    // `client`: the session's; `accounts`: its profile rows and cache; `posts`: the root's,
    // whose reads the profile's lists go through.
    ProfilesApi(supabase::SupabaseClient& client, AccountsApi& accounts, PostReadsApi& posts,
                Options options);
    ~ProfilesApi();
    // A page's view: the same calls, every request of its own and of the areas it reads
    // through (accounts, settings, social graph, posts) owned by `owner`, the caches and
    // queues of those areas shared with this one.
    std::unique_ptr<ProfilesApi> ownedBy(QObject* owner);
    // The client of the session whose user reads.
    supabase::SupabaseClient& client() const { return m_client; }

    // The profile of `userId` as the signed-in reader may see it: the own row whole; another
    // user's without e-mail address or birth date unless that user's switches show them. None
    // when there is no row (or a block hides it); failures reach the caller.
    QCoro::Task<std::optional<UserProfile>> fetchProfile(QString userId);

    // Records that the signed-in user opened that profile. Nothing for the own profile or when
    // signed out; never fails (the backend refuses a visit across a block).
    QCoro::Task<> recordProfileVisit(QString profileOwnerId);
    // The owner's visitor counters; all zeros on any failure (the backend answers only the
    // owner).
    QCoro::Task<ProfileVisitorStats> getProfileVisitorStats(QString profileOwnerId);

    // Everything the user wrote that the reader may see (feed, space and community posts, each
    // marked with its origin), newest first, with shared originals and reactions. Empty when the
    // profile is locked for the reader or the reader mutes the user's posts; the user's
    // anonymous posts only for the user. The backend applies blocks, the lock and followers-only
    // itself; failures reach the caller.
    QCoro::Task<QList<Post>> fetchPostsByUserIncludeSpaces(QString userId);
    // One post of the user as their profile lists it to the reader; none when the list would
    // leave it out (anonymous, locked, muted, unreadable). A failed read throws.
    QCoro::Task<std::optional<Post>> fetchUserPost(QString userId, QString postId);
    // The files attached to the user's posts that the reader may see, newest first, at most
    // 400; empty on failure.
    QCoro::Task<QList<PostFile>> fetchUserFiles(QString userId);
    // The user's follow counters; none when they cannot be read (the shown counts then stay).
    QCoro::Task<std::optional<FollowStats>> fetchFollowCounts(QString userId);
    // The profile row's birth-date switch; none when the row or the column is unreadable.
    QCoro::Task<std::optional<bool>> fetchShowBirthDate(QString userId);
    // The newest post of the user whose picture is the current profile picture (or cover), with
    // its reactions; none when there is no such post, the row has no picture or the profile is
    // locked for the reader. Failures reach the caller.
    QCoro::Task<std::optional<Post>> fetchAvatarPost(QString userId);
    QCoro::Task<std::optional<Post>> fetchCoverPost(QString userId);

    PostReadsApi& posts() const { return *m_posts; }
    SocialGraphApi& socialGraph() const;
    FollowRequestService& follows() const { return *m_options.follows; }
    UserSettingsApi& settings() const;
    // The session's accounts calls and profile cache.
    AccountsApi& accounts() const { return *m_accounts; }

private:
    QCoro::Task<std::optional<Post>> fetchPicturePost(QString userId, bool cover);
    // Whether the reader sees none of the user's posts (a locked profile, a mute).
    QCoro::Task<bool> postsHiddenFromViewer(QString userId);
    // The posts of rows of the user's posts as the profile lists them.
    QCoro::Task<QList<Post>> postsFromUserRows(QJsonArray rows, bool own);

    supabase::SupabaseClient& m_client;
    AccountsApi* m_accounts;
    Options m_options;
    PostReadsApi* m_posts;
    // A view's own view of the posts.
    std::unique_ptr<PostReadsApi> m_ownPosts;
    // A view's own views of the areas it reads through.
    std::unique_ptr<AccountsApi> m_ownAccounts;
    std::unique_ptr<UserSettingsApi> m_ownSettings;
    std::unique_ptr<SocialGraphApi> m_ownSocialGraph;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client, m_options.requestOwner};
};

} // namespace halvio
