#pragma once

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace halvio {

class SpaceMembersApi;
struct SpaceServices;

// The owner invites people to follow a space: those who follow the owner and those the owner
// follows, one at a time or every follower in one run.
class InviteSpaceFollowersPage : public QWidget {
    Q_OBJECT
public:
    struct Candidate {
        QString id;
        QString name;
        QString username;
        QString avatarUrl;
        QString relationship; // follower, following, mutual
    };
    InviteSpaceFollowersPage(QString spaceId, QString spaceName, SpaceServices& services,
                             QWidget* parent = nullptr);
    ~InviteSpaceFollowersPage() override;

    // Followers first in their order, then followed people who are not followers; both: mutual.
    static QList<Candidate> merge(const QList<Candidate>& followers,
                                  const QList<Candidate>& following);
    static QList<Candidate> filtered(const QList<Candidate>& all, const QString& search);
    static QString relationshipText(const QString& relationship);
    const QList<Candidate>& candidates() const { return m_candidates; }
    const QSet<QString>& invited() const { return m_invited; }

    QCoro::Task<> _loadUsers();
    QCoro::Task<> _inviteUser(Candidate candidate);
    QCoro::Task<> _inviteAllFollowers();

private:
    void showRows();
    QCoro::Task<> inviteAllOnce();

    QString m_spaceId;
    QString m_spaceName;
    SpaceServices& m_services;
    std::unique_ptr<SpaceMembersApi> m_api;
    QList<Candidate> m_followers;
    QList<Candidate> m_candidates;
    QSet<QString> m_invited;
    bool m_loading = true;
    bool m_inviteAll = false;
    SingleFlight<> m_allFlight;
    int m_total = 0;
    int m_processed = 0;
    QLineEdit* m_search = nullptr;
    QPushButton* m_all = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace halvio
