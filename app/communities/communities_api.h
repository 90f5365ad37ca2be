#pragma once

#include "app/communities/community_rows.h"
#include "app/communities/model/community.h"
#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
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

class CommunityInvitesApi;

namespace supabase {
class SupabaseClient;
}

// The community operations: the record, membership and roles, blocking, reporting, settings,
// the owner's edits, creation and deletion (the invitations and the listing, post and search
// reads are APIs of their own). The backend decides every right (who joins how, who changes
// roles); the checks made here only word the refusal. Failures meant for the user are
// UserFacingError.
class CommunitiesApi {
public:
    struct Options {
        supabase::SupabaseClient* client = nullptr; // required
        // Tells the owner of a new member.
        community_rows::JoinNotice notifyCommunityJoin;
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
    void bump(Notifier<int>* counter);
    // The community, when the signed-in user owns it; else the matching refusal.
    QCoro::Task<Community> ownedCommunity(QString communityId, QString refusal);
    // Writes `change` into the owned community's row; `none` when no row came back.
    QCoro::Task<QJsonObject> updateOwned(QString communityId, QJsonObject change, QString refusal,
                                         QString none);

    Options m_options;
    supabase::RequestOwner m_requests;
    // Expires with the API: a wait on a hook's request (not owned here) may outlive it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace halvio
