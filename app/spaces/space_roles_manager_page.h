#pragma once

#include "app/spaces/space.h"
#include "app/spaces/space_members_api.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace halvio {

struct SpaceServices;

// A space's role holders with their roles, and invitations to a role by user name or e-mail.
// Only the owner and managers change, remove and invite; the backend holds the same rule.
class SpaceRolesManagerPage : public QWidget {
    Q_OBJECT
public:
    SpaceRolesManagerPage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~SpaceRolesManagerPage() override;

    bool canManage() const { return m_role == u"admin" || m_role == u"manager"; }
    // The showcase's label and description of an assignable role.
    static QString showcaseLabel(const QString& role);
    static QString roleDescription(const QString& role);
    const QString& selectedRole() const { return m_selectedRole; }
    void selectRole(const QString& role);
    QCoro::Task<> _load();
    QCoro::Task<> _invite();
    QCoro::Task<> _changeRole(QString userId, QString role);
    QCoro::Task<> _remove(QString userId);

private:
    void showRows();
    void showTop();
    QCoro::Task<> inviteOnce();

    Space m_space;
    std::unique_ptr<SpaceMembersApi> m_api;
    QList<SpacePerson> m_members;
    QString m_role;
    bool m_loading = true;
    QLineEdit* m_invitee = nullptr;
    QComboBox* m_inviteRole = nullptr;
    QPushButton* m_send = nullptr;
    QVBoxLayout* m_top = nullptr;
    QString m_selectedRole;
    bool m_sending = false;
    SingleFlight<> m_inviteFlight;
    QWidget* m_inviteCard = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace halvio
