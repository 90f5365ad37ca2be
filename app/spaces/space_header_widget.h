#pragma once

#include "app/spaces/space.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QTabBar;

namespace halvio {

class SpacesApi;
struct SpaceServices;

// The upper block of the space page: cover and avatar (the owner changes both), name with
// badges and user name, the newest followers' pictures, the statistics line, the description,
// the viewer's buttons and the tab bar. It keeps no copy of the space beyond what it shows and
// reports changes through its actions.
class SpaceHeaderWidget : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onFollowToggle;
        std::function<void()> onInviteFollowers;
        std::function<void()> onEditSpace;
        std::function<void(const Space&)> onSpaceUpdated;
        std::function<void(int)> onTabSelected;
    };
    SpaceHeaderWidget(const Space& space, bool isOwner, bool isFollowing, int tab,
                      SpaceServices& services, Actions actions, QWidget* parent = nullptr);
    ~SpaceHeaderWidget() override;

    static const QStringList& tabLabels();
    bool isUpdatingImage() const { return _isUpdatingImage; }

    // The pictures of the newest eight followers that have one, and the number of followers.
    struct FollowerPreview {
        QStringList avatars;
        int total = 0;
    };
    QCoro::Task<FollowerPreview> _fetchSpaceFollowersProfiles();

    void _openSpaceFollowers();
    void _openSpaceStatistics();
    void _openSpaceSettings();
    void _showMoreOptions();

private:
    QCoro::Task<> _loadPreview();
    QCoro::Task<> _changeImage(bool cover);
    QCoro::Task<> changeImageOnce(bool cover);
    void _openCreatePost();
    QWidget* buildCover();
    QWidget* buildInfo();

    Space m_space;
    bool m_isOwner;
    bool m_isFollowing;
    int m_tab;
    SpaceServices& m_services;
    Actions m_actions;
    std::unique_ptr<SpacesApi> m_api;
    bool _isUpdatingImage = false;
    SingleFlight<> m_imageChange;
    QHBoxLayout* m_previewRow = nullptr;
    QTabBar* m_tabs = nullptr;
};

} // namespace halvio
