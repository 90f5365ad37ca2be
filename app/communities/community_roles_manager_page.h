#pragma once

#include "app/communities/model/community.h"
#include "platform/async/single_flight.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace halvio {

class CommunitiesApi;
class CommunityInvitesApi;

// Where a community's managers hand out roles: a summary card, the five staff roles, an
// invitation by user name or e-mail into a chosen role, the pending invitations, and the
// members with their role menus. The backend checks every change; this screen only words it.
class CommunityRolesManagerPage : public QWidget {
    Q_OBJECT
public:
    static const QStringList& staffRoles();
    static QString roleDescription(const QString& role);
    // Exact, case-sensitive keys; any other: the person icon and #B71C1C.
    static QString _roleIcon(const QString& role);
    static QColor _roleColor(const QString& role);
    // The menu's entries for a member of role `role`: "تعيين " and each other staff role, then
    // member.
    static QStringList menuRoles(const QString& role);

    CommunityRolesManagerPage(const Community& community, CommunitiesApi* api,
                              CommunityInvitesApi* invitations, QWidget* parent = nullptr);

    QCoro::Task<> _boot();
    QCoro::Task<> _refreshAll() { return _boot(); }
    QCoro::Task<> _loadMembers();
    QCoro::Task<> _loadInvites();
    QCoro::Task<> _loadMyRole();
    QCoro::Task<> _changeRole(QString userId, QString role);
    QCoro::Task<> _removeMember(QString userId);
    QCoro::Task<> _cancelInvite(QString inviteId);
    QCoro::Task<> _sendInvite();
    QCoro::Task<> sendInviteOnce(QString identifier);
    void _showNoPermission();
    void selectRole(const QString& role);

    bool _isOwner() const;
    bool _canManage() const;
    bool _canInvite() const;
    const QString& selectedRole() const { return _selectedRoleKey; }
    const QList<QJsonObject>& members() const { return m_members; }
    const QList<QJsonObject>& invites() const { return m_invites; }
    const std::optional<QString>& myRole() const { return m_myRole; }
    int managementCount() const;
    QLineEdit* identifierField() const { return m_identifier; }

private:
    void rebuild();
    QWidget* buildHeroCard(QWidget* parent);
    QWidget* buildStatChip(const QString& icon, int value, const QString& label, QWidget* parent);
    QWidget* buildRoleShowcase(QWidget* parent);
    QWidget* buildInviteCard(QWidget* parent);
    QWidget* buildPendingCard(QWidget* parent);
    QWidget* buildMembersCard(QWidget* parent);
    QWidget* _buildMemberActions(const QJsonObject& row, QWidget* parent);

    Community m_community;
    CommunitiesApi* m_api;
    CommunityInvitesApi* m_invitations;
    QList<QJsonObject> m_members;
    QList<QJsonObject> m_invites;
    bool m_loadingMembers = true;
    bool m_loadingInvites = true;
    SingleFlight<> m_send;
    std::optional<QString> m_myRole;
    QString _selectedRoleKey = QStringLiteral("manager");
    QString m_identifierText;
    bool m_rebuildQueued = false;

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLineEdit* m_identifier = nullptr;
};

} // namespace halvio
