#pragma once

#include "app/posts/post.h"
#include "app/spaces/space.h"

#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace halvio {

class SpaceTabsWidget;
class SpacesApi;
struct SpaceServices;

// The page of one space: a title bar with the name, the header, the draft strip for those who
// may publish, the five content views, and from 1320 pixels a statistics panel and an actions
// panel beside them. It owns the space shown, the follow state and the posts, and reloads the
// posts whenever the posts-refresh counter moves.
class SpaceDetailsPage : public QWidget {
    Q_OBJECT
public:
    SpaceDetailsPage(const Space& space, SpaceServices& services, QWidget* parent = nullptr);
    ~SpaceDetailsPage() override;

    static constexpr int kWideFrom = 1320;

    const Space& space() const { return _space; }
    const QList<Post>& posts() const { return _spacePosts; }
    bool isFollowing() const { return _isFollowing; }
    bool isLoading() const { return _isLoading; }
    bool showsSidePanels() const;
    bool _canPostInSpace() const { return _space.isOwner || _space.canPost; }
    SpaceTabsWidget* tabs() const { return m_tabs; }

    QCoro::Task<> _loadSpaceDetails();
    QCoro::Task<> _loadSpacePosts();
    // One toggle at a time: a tap while one runs joins it.
    QCoro::Task<> _toggleFollow();
    void _openNewPostSheet();
    void _openEditSpace();
    void _openInviteFollowers();
    void _showFollowers();
    void _shareSpace();
    void _hideSpacePostLocally(const QString& postId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> toggleFollowOnce();
    void setSpace(const Space& space);
    void refreshChrome();
    QWidget* buildHeader();
    QWidget* buildInfoPanel();
    QWidget* buildActionsPanel();

    SpaceServices& m_services;
    std::unique_ptr<SpacesApi> m_api;
    Space _space;
    QList<Post> _spacePosts;
    bool _isFollowing = false;
    bool _isLoading = false;
    SingleFlight<> m_follow;
    QLabel* m_title = nullptr;
    QPushButton* m_newPost = nullptr;
    QStackedWidget* m_center = nullptr;
    SpaceTabsWidget* m_tabs = nullptr;
    QWidget* m_infoPanel = nullptr;
    QWidget* m_actionsPanel = nullptr;
    QLabel* m_infoText = nullptr;
    QLabel* m_descriptionText = nullptr;
};

} // namespace halvio
