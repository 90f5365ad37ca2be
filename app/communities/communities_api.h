#pragma once

#include "app/communities/model/community.h"
#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/user_facing_error.h"

namespace halvio {

// The user's join request waits for review already.
class CommunityJoinPendingError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};

class Post;
class PostReadsApi;

namespace supabase {
class SupabaseClient;
}

// The community operations: the record, membership and roles, invitations, the listing and
// post queries, blocking, reporting, settings, creation and deletion. The backend decides every
// right (who joins how, who changes roles, who sees pending posts); the checks made here only
// word the refusal. Failures meant for the user are UserFacingError.
class CommunitiesApi {
public:
    struct Options {
        supabase::SupabaseClient* client = nullptr; // required
        PostReadsApi* posts = nullptr;              // community posts; none: no posts
        // A user by user name or exact e-mail address.
        std::function<QCoro::Task<std::optional<QString>>(QString identifier)> findUserId;
        // Tells the owner of a new member.
        std::function<QCoro::Task<>(QString communityId, QString name, QString ownerId,
                                    QString senderId)>
            notifyCommunityJoin;
        // The process's read of the blocked communities (the facade's, with its older layouts);
        // none: this API reads blocked_communities itself.
        std::function<QCoro::Task<QStringList>()> readBlockedCommunityIds;
        // A user's row in the profile cache, for a member whose profile the read did not give.
        std::function<std::optional<QJsonObject>(QString userId)> cachedProfile;
        // The shared blocked set and refresh counters; null in a root of its own.
        Notifier<QSet<QString>>* blockedCommunities = nullptr;
        Notifier<int>* communitiesRefresh = nullptr;
        Notifier<int>* postsRefresh = nullptr;
    };

    explicit CommunitiesApi(Options options);
    ~CommunitiesApi();
    CommunitiesApi(const CommunitiesApi&) = delete;
    CommunitiesApi& operator=(const CommunitiesApi&) = delete;

    // The column list of one community with its member count.
    static const QString& communityColumns();
    static QString _normalizeCommunityRole(const std::optional<QString>& role);

    // ---- The record ----
    QCoro::Task<std::optional<Community>> getCommunity(QString communityId);

    // ---- Membership and roles ----
    // Throws UserFacingError "طلب انضمامك قيد المراجعة" for a pending request and the
    // invite-only refusal; "قيد المراجعة" (pending) is not an error but the result.
    enum class JoinResult { Member, Joined, Pending };
    QCoro::Task<JoinResult> joinCommunity(QString communityId);
    QCoro::Task<> leaveCommunity(QString communityId);
    QCoro::Task<bool> isMemberOfCommunity(QString communityId);
    QCoro::Task<std::optional<QString>> getCommunityMemberRole(QString communityId);
    // Member maps: id, name, raw_name, username, full_name, avatar_url, facebook_url, role,
    // role_label, is_owner, joined_at, status.
    QCoro::Task<QList<QJsonObject>> fetchCommunityMembers(QString communityId);
    QCoro::Task<> updateCommunityMemberRole(QString communityId, QString userId, QString role);
    QCoro::Task<> removeCommunityMember(QString communityId, QString userId);
    QCoro::Task<QList<Community>> getUserCommunities();

    // ---- Invitations ----
    QCoro::Task<> inviteUserToCommunity(QString communityId, std::optional<QString> identifier,
                                        std::optional<QString> userId,
                                        QString role = QStringLiteral("member"));
    QCoro::Task<> respondToCommunityInvite(bool accept, QString inviteId);
    QCoro::Task<QList<QJsonObject>> fetchCommunityInvites(QString communityId);
    QCoro::Task<> cancelCommunityInvite(QString inviteId);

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

    // ---- Blocking, reporting, settings, deletion ----
    QCoro::Task<> loadBlockedCommunities();
    QCoro::Task<QStringList> blockedCommunityIds();
    QCoro::Task<> blockCommunity(QString communityId);
    QCoro::Task<> reportCommunity(QString communityId, QString reason);
    struct Settings {
        bool allowMemberPosts = true;
        bool requireApproval = false;
        bool allowComments = true;
        bool allowInvites = true;
        QString postPermission = QStringLiteral("members");
        QString joinType = QStringLiteral("open");
        bool isPrivate = false;
    };
    QCoro::Task<> updateCommunitySettings(QString communityId, Settings settings);
    QCoro::Task<> deleteCommunity(QString communityId);

    // ---- The owner's edits (the backend's policies refuse everyone else) ----
    // Absent values are not written; a name is trimmed and required when given.
    struct InfoChange {
        std::optional<QString> name;
        std::optional<QString> description;
        std::optional<QString> category;
        std::optional<QString> coverUrl;
        std::optional<QString> avatarUrl;
    };
    static constexpr int kMaxDescription = 5000;
    QCoro::Task<> updateCommunityInfo(QString communityId, InfoChange change);
    QCoro::Task<> disableCommunity(QString communityId, bool disabled);
    QCoro::Task<> archiveCommunity(QString communityId, bool archived);
    // Stores a picture prepared by CommunityImageRules ("avatar" or "cover") under the
    // community's folder of community-images with the extension of its content, and writes its
    // public address into the record. The address.
    QCoro::Task<QString> uploadCommunityImage(QString communityId, QByteArray bytes, QString kind);
    static inline const QString kImagesBucket = QStringLiteral("community-images");

    // ---- Search inside one community (the backend decides what the caller may see) ----
    // Posts whose text holds `text` literally, newest first, at most 50; empty on failure.
    QCoro::Task<QList<Post>> searchCommunityPosts(QString communityId, QString text);
    // Member rows (user_id, name, username, avatar_url, is_verified, role, joined_at).
    QCoro::Task<QList<QJsonObject>> searchCommunityMembers(QString communityId, QString text);
    QCoro::Task<QList<QJsonObject>> _searchMembersAlternative(QString communityId, QString text);

    // ---- Creation ----
    struct NewCommunity {
        QString name;
        QString description;
        QString category;
        bool isPrivate = false;
        bool allowMemberPosts = true;
        bool requireApproval = false;
        bool allowComments = true;
        QString postPermission = QStringLiteral("members");
        QString joinType = QStringLiteral("open");
        // The same key on a retry gives the community the first call made.
        QString creationKey;
    };
    // The new community's id.
    QCoro::Task<QString> createCommunity(NewCommunity community);

    std::optional<QString> currentUserId() const;

private:
    QCoro::Task<qint64> countPosts(QString communityId, QString type);
    void bump(Notifier<int>* counter);
    QCoro::Task<> notifyJoin(QString communityId);
    // The community, when the signed-in user owns it; else the matching refusal.
    QCoro::Task<Community> ownedCommunity(QString communityId, QString refusal);
    // Builds the community's posts of `rows` as the page shows them, with reactions.
    QCoro::Task<QList<Post>> communityPosts(QString communityId, QJsonArray rows);
    // Writes `change` into the owned community's row; `none` when no row came back.
    QCoro::Task<QJsonObject> updateOwned(QString communityId, QJsonObject change, QString refusal,
                                         QString none);

    Options m_options;
    supabase::RequestOwner m_requests;
    // Expires with the API: a wait on a hook's request (not owned here) may outlive it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace halvio
