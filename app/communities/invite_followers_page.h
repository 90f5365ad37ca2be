#pragma once

#include "app/social_graph/picker_user.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace halvio {

struct CommunityServices;

// Inviting people of one's own circle into a community: the followers and the followed, each
// marked by how they relate to the user, filtered by a search text, invited one at a time or
// every follower in one run. The backend decides whether each invitation is allowed.
class InviteFollowersPage : public QWidget {
    Q_OBJECT
public:
    struct Person {
        PickerUser user;
        QString relationship; // "follower", "following" or "mutual"
    };

    InviteFollowersPage(QString communityId, QString communityName, CommunityServices& services,
                        QWidget* parent = nullptr);

    // Followers in their order, then followed people who do not follow back; both: "mutual" in
    // the follower's place.
    static QList<Person> combine(const QList<PickerUser>& followers,
                                 const QList<PickerUser>& following);
    // The rows whose name or user name holds `text` (as typed, lower-cased).
    static QList<Person> filtered(const QList<Person>& people, const QString& text);
    static QString relationshipText(const QString& relationship);

    QCoro::Task<> _loadUsers();
    QCoro::Task<> _inviteUser(PickerUser user);
    QCoro::Task<> _inviteAllFollowers();

    bool isLoading() const { return m_loading; }
    bool isInvitingAll() const { return m_inviteAll.isRunning(); }
    const QList<Person>& people() const { return m_people; }
    const QSet<QString>& invited() const { return m_invited; }

private:
    void showRows();
    QCoro::Task<> inviteAllOnce();

    QString m_communityId;
    QString m_communityName;
    CommunityServices& m_services;
    QList<PickerUser> m_followers;
    QList<PickerUser> m_following;
    QList<Person> m_people;
    QSet<QString> m_invited;
    bool m_loading = true;
    SingleFlight<> m_inviteAll;
    int m_toInvite = 0;
    int m_attempted = 0;
    int m_sent = 0;
    QString m_search;

    QLineEdit* m_field = nullptr;
    QPushButton* m_inviteAllButton = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
