#pragma once

#include "app/social_graph/directory_user.h"
#include "app/social_graph/follow_person.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLineEdit;
class QTabBar;
class QTimer;
class QVBoxLayout;

namespace halvio {

class FollowRequestService;
class SocialGraphApi;

// The signed-in user's people in three tabs: requests waiting for an answer (accept, reject),
// followers with a local search, and a people finder. Each list is read once per change of its
// data (creation, an answered request, a new search); typing only filters or starts the
// debounced search, and a slower search never replaces a newer one.
class FollowRequestsScreen : public QWidget {
    Q_OBJECT

public:
    struct Options {
        FollowRequestService* follows = nullptr; // required: the root's
        SocialGraphApi* api = nullptr;           // required: the root's
    };

    explicit FollowRequestsScreen(Options options, QWidget* parent = nullptr);

    int pendingCount() const { return int(m_pending.size()); }
    int answeredCount() const { return m_answered; }
    bool isLoadingPending() const { return m_loadingPending; }
    bool isLoadingFollowers() const { return m_loadingFollowers; }
    bool isLoadingDirectory() const { return m_loadingDirectory; }
    bool isSearching() const { return m_searching; }
    // Backend reads started by this screen so far (lists and searches).
    int requestsStarted() const { return m_requestsStarted; }
    QTabBar* tabs() const { return m_tabs; }

Q_SIGNALS:
    void profileRequested(const QString& userId, const QString& name);
    void pendingCountChanged(int count);

private:
    QCoro::Task<> _loadPendingRequests();
    QCoro::Task<> _loadFollowers();
    QCoro::Task<> _loadDirectory();
    QCoro::Task<> _respondToRequest(QString followerId, QString action);
    QCoro::Task<> _performUserSearch(QString query);
    void _onUserSearchChanged();
    void showPending();
    void showFollowers();
    void showUsers();
    void fillUserBox(QWidget* box, const QList<DirectoryUser>& users);
    void setUsersState(QWidget* state);
    QWidget* userRow(const DirectoryUser& user);
    FollowRequestService& follows() const;
    SocialGraphApi& api() const;

    Options m_options;
    QTabBar* m_tabs = nullptr;
    QVBoxLayout* m_pendingList = nullptr;
    QVBoxLayout* m_followersList = nullptr;
    QVBoxLayout* m_usersList = nullptr;
    // Directory rows are built once per load and results once per answer; typing only
    // switches what shows.
    QWidget* m_directoryBox = nullptr;
    QWidget* m_resultsBox = nullptr;
    QWidget* m_usersState = nullptr;
    QLineEdit* m_followersField = nullptr;
    QLineEdit* m_usersField = nullptr;
    QTimer* m_followersTimer = nullptr;
    QTimer* m_usersTimer = nullptr;
    QString m_followersQuery;
    QString m_shownUserQuery;

    QList<FollowPerson> m_pending;
    QList<FollowPerson> m_followers;
    QList<DirectoryUser> m_directory;
    QList<DirectoryUser> m_results;
    bool m_loadingPending = true;
    bool m_loadingFollowers = true;
    bool m_loadingDirectory = true;
    bool m_searching = false;
    int m_answered = 0;
    Generation m_searchTurn;
    int m_requestsStarted = 0;
};

} // namespace halvio
