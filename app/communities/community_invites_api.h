#pragma once

#include "app/communities/community_rows.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// A community's invitations: sending one into a role, answering one, and the managers' list
// with its cancel. The backend decides who may invite whom into which role; the checks made
// here only word the refusal. Failures meant for the user are UserFacingError.
class CommunityInvitesApi {
public:
    struct Options {
        supabase::SupabaseClient* client = nullptr; // required
        // A user by user name or exact e-mail address.
        std::function<QCoro::Task<std::optional<QString>>(QString identifier)> findUserId;
        // Tells the owner of a member who joined through an invitation.
        community_rows::JoinNotice notifyCommunityJoin;
    };

    explicit CommunityInvitesApi(Options options);
    ~CommunityInvitesApi();
    CommunityInvitesApi(const CommunityInvitesApi&) = delete;
    CommunityInvitesApi& operator=(const CommunityInvitesApi&) = delete;

    QCoro::Task<> inviteUserToCommunity(QString communityId, std::optional<QString> identifier,
                                        std::optional<QString> userId,
                                        QString role = QStringLiteral("member"));
    QCoro::Task<> respondToCommunityInvite(bool accept, QString inviteId);
    QCoro::Task<QList<QJsonObject>> fetchCommunityInvites(QString communityId);
    QCoro::Task<> cancelCommunityInvite(QString inviteId);

private:
    std::optional<QString> currentUserId() const;

    Options m_options;
    supabase::RequestOwner m_requests;
    // Expires with the API: a wait on a hook's request (not owned here) may outlive it.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace halvio
