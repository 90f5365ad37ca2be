#pragma once

#include "app/groups/chat_group.h"
#include "app/groups/group_member.h"
#include "app/groups/group_profile.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace halvio {

class GroupService;

// The members of a group with their roles and active mutes, a menu per member for those who
// may manage them, and the invitation panel (a picked candidate, or a typed user name or
// e-mail address). The backend decides every change; the menus only offer what it allows.
class GroupMembersPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        GroupService* service = nullptr; // required
    };
    GroupMembersPage(ChatGroup group, Options options, QWidget* parent = nullptr);

    const QList<GroupMember>& members() const { return _members; }
    QCoro::Task<> _loadMembers();
    // The actions of a member's menu, by value ("remove", "promote", "demote", "mute_1h",
    // "mute_1d", "mute_1w", "unmute"), and those offered for a member.
    QCoro::Task<> _memberAction(GroupMember member, QString action);
    QStringList actionsFor(const GroupMember& member) const;
    void _onInviteInputChanged(const QString& text);
    QCoro::Task<> _searchInviteCandidates(QString text);
    QCoro::Task<> _invite();
    void pickCandidate(const GroupProfile& candidate);
    bool canInvite() const;

private:
    QString myRole() const;
    bool isMember() const;
    bool isOwner() const;
    void showMembers();
    void showCandidates();
    QWidget* memberRow(const GroupMember& member);

    ChatGroup m_group;
    Options m_options;
    std::optional<QString> _myId;
    QList<GroupMember> _members;
    QList<GroupProfile> _candidates;
    std::optional<QString> _selectedCandidateId;
    bool _loading = true;
    bool _inviting = false;
    QLabel* m_hint = nullptr;
    QLabel* m_inviteNote = nullptr;
    QLineEdit* _inviteController = nullptr;
    QPushButton* m_inviteButton = nullptr;
    QProgressBar* m_searching = nullptr;
    QWidget* m_candidateBox = nullptr;
    QVBoxLayout* m_candidateRows = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_listArea = nullptr;
    QLabel* m_loadingLabel = nullptr;
    QTimer* _searchDebounce = nullptr;
};

} // namespace halvio
