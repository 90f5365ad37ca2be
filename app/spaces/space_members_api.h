#pragma once

#include "app/spaces/space_person.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace halvio {

class NotificationsApi;
namespace supabase {
class SupabaseClient;
}

// The backend calls of a space's people: its role holders, the invitations to a role and the
// invitations to follow it. The backend decides who may give a role or invite; these calls
// word its refusals in the messages the screens show.
class SpaceMembersApi {
public:
    // `notifications`: the invitee's notice of a role invitation; none: no notice.
    SpaceMembersApi(supabase::SupabaseClient& client, NotificationsApi* notifications);
    // The same calls with their requests owned by `owner` (a page's reads).
    SpaceMembersApi(const SpaceMembersApi& shared, QObject* owner);
    std::unique_ptr<SpaceMembersApi> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    // Roles that may be given, in the order the screens list them, and their labels.
    static const QStringList& assignableRoles();
    static QString roleLabel(const QString& role);
    // Whether a role lets its holder publish (the backend's rule).
    static bool roleCanPost(const std::optional<QString>& role);

    // ---- Follow invitations ----
    QCoro::Task<> inviteUserToFollowSpace(QString spaceId, QString userId);
    QCoro::Task<bool> respondToSpaceFollowInvite(bool accept, QString inviteId);

    // ---- Roles and role invitations ----
    QCoro::Task<QList<SpacePerson>> getSpaceMembersWithRoles(QString spaceId);
    QCoro::Task<std::optional<QString>> getCurrentUserRole(QString spaceId);
    QCoro::Task<bool> changeMemberRole(QString spaceId, QString userId, QString role);
    QCoro::Task<bool> removeMemberFromSpace(QString spaceId, QString userId);
    // The stored invitation; throws.
    QCoro::Task<QJsonObject> inviteUserToSpace(QString spaceId, QString usernameOrEmail,
                                               QString role, QString spaceName);
    // False on any refusal or failure.
    QCoro::Task<bool> acceptInvitation(QString token);
    QCoro::Task<bool> updateInvitationStatusByToken(QString token);

private:
    supabase::SupabaseClient& m_client;
    NotificationsApi* m_notifications;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
