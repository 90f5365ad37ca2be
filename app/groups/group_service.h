#pragma once

#include "app/groups/chat_group.h"
#include "app/groups/chat_group_message.h"
#include "app/groups/group_discover_entry.h"
#include "app/groups/group_join_request.h"
#include "app/groups/group_member.h"
#include "app/groups/group_profile.h"
#include "platform/supabase/request_owner.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace halvio {

class GroupMessagesStream;
class GroupsStream;
class MediaApi;
namespace supabase {
class BackendError;
class SupabaseClient;
} // namespace supabase

// The backend calls of group chats. The backend decides who reads and writes what (members,
// roles, mutes, permissions, blocks); these calls pass its answers on and word its refusals as
// UserFacingError texts. Every request belongs to the service and ends with it.
class GroupService {
public:
    GroupService(supabase::SupabaseClient& client, MediaApi* media);

    std::optional<QString> currentUserId() const;
    static bool isValidId(const QString& id);
    supabase::SupabaseClient& client() const { return m_client; }

    // ---- Groups ----
    // A new private group of the caller (the backend names the owner and its membership).
    QCoro::Task<ChatGroup> createGroup(QString name, QString description, QString avatarUrl,
                                       QString ownerId);
    struct GroupUpdate {
        std::optional<QString> name; // none: unchanged
        QString description;
        QString privacy;
        QString messagePermission;
        QString invitePermission;
        bool showInSearch = true;
        bool allowExternalInviteLinks = true;
        QStringList joinQuestions;
        std::optional<QByteArray> newAvatar; // a JPEG, stored as the group's picture
    };
    QCoro::Task<ChatGroup> updateGroup(QString groupId, GroupUpdate update);
    QCoro::Task<ChatGroup> setGroupDisabled(QString groupId, bool disabled);
    QCoro::Task<ChatGroup> archiveGroup(QString groupId);
    QCoro::Task<> deleteGroup(QString groupId);
    QCoro::Task<std::optional<ChatGroup>> fetchGroup(QString groupId);
    // The user's groups in membership order: archived ones left out, disabled ones only for
    // their owner. One read of the memberships, one of the groups.
    QCoro::Task<QList<ChatGroup>> fetchGroupsForUser(QString userId);
    // The two steps of fetchGroupsForUser: the ids of the user's memberships in joining order
    // (empty when unreadable), and those groups the user is shown.
    QCoro::Task<QStringList> groupIdsForUser(QString userId);
    QCoro::Task<QList<ChatGroup>> groupsShownToUser(QStringList ids, QString userId);
    // The live list of fetchGroupsForUser; a child of `context`.
    GroupsStream* groupsStreamForUser(QString userId, QObject* context);

    // ---- Discovery and joining ----
    QCoro::Task<QList<GroupDiscoverEntry>> discoverGroupsForUser(QString search, QString userId);
    QCoro::Task<> joinPublicGroup(QString groupId, QString userId);
    QCoro::Task<> inviteMember(QString groupId, QString userId, std::optional<QString> inviterId);
    QCoro::Task<> inviteMemberByIdentifier(QString groupId, QString identifier,
                                           std::optional<QString> inviterId);
    // The user a user name or a shown e-mail address names; none when nobody (or on failure).
    QCoro::Task<std::optional<QString>> resolveUserIdByIdentifier(QString identifier);
    // Profiles whose name or user name contains the text, others than `excluded`; at most 20.
    QCoro::Task<QList<GroupProfile>> searchInviteCandidates(QString text, QStringList excluded);
    QCoro::Task<QString> submitJoinRequest(QString groupId, QList<QPair<QString, QString>> answers);
    QCoro::Task<QList<GroupJoinRequest>> fetchJoinRequests(QString groupId);
    QCoro::Task<> reviewJoinRequest(QString requestId, bool approve);
    QCoro::Task<QString> createInviteLink(QString groupId, bool external);
    QCoro::Task<> revokeInviteLink(QString token);
    QCoro::Task<QString> acceptInviteLink(QString token);

    // ---- Members ----
    // Members with their profiles and active mutes, in three reads.
    QCoro::Task<QList<GroupMember>> fetchMembers(QString groupId);
    QCoro::Task<> promoteToAdmin(QString groupId, QString userId);
    QCoro::Task<> demoteToMember(QString groupId, QString userId);
    QCoro::Task<> removeMember(QString groupId, QString userId);
    QCoro::Task<QDateTime> muteMember(QString groupId, QString userId, QString duration);
    QCoro::Task<> unmuteMember(QString groupId, QString userId);

    // ---- Messages ----
    static constexpr int kLiveMessages = 50;
    // The newest 50, oldest first.
    QCoro::Task<QList<ChatGroupMessage>> fetchMessages(QString groupId);
    GroupMessagesStream* messagesStream(QString groupId, QObject* context);
    // Attachments: {"reply_to": id} for an answer, else an empty list.
    QCoro::Task<> sendMessage(QString content, QString groupId, QString senderId,
                              QString messageType, QJsonValue attachments);
    // A picture, file or voice note: the bytes go into the group's private files under an
    // id-based name, then the message names them (the file's own name in its attachments).
    // Nothing stays stored when the message is refused.
    QCoro::Task<> sendFile(QString groupId, QString senderId, QString messageType, QByteArray bytes,
                           QString fileName, QString contentType);
    // The caller's own message turns into the deleted form (its file goes with it).
    QCoro::Task<> deleteMessageForAll(QString messageId);
    static const QString& deletedMessageText();
    // A signed address of a group file, valid an hour; web addresses come back unchanged.
    QCoro::Task<QString> mediaAddress(QString content);
    static bool isGroupFile(const QString& content);

    // ---- Pictures ----
    // A new group's picture, before the group exists; its public address.
    QCoro::Task<QString> uploadNewGroupPicture(QByteArray jpeg, qint64 nowMs);

    // The Arabic text of a backend refusal, by its code; none when it has none of its own.
    static std::optional<QString> refusalText(const supabase::BackendError& e);

private:
    QCoro::Task<QJsonValue> call(QString name, QJsonObject args);
    QCoro::Task<> setRole(QString groupId, QString userId, QString role);
    [[noreturn]] static void rethrowWorded();
    // The data a request answers; a refusal as its Arabic text.
    static QCoro::Task<QJsonValue> worded(supabase::PostgrestFilterBuilder request);

    supabase::SupabaseClient& m_client;
    MediaApi* m_media;
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
