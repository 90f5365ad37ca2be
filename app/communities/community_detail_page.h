#pragma once

#include "app/communities/community_detail_actions.h"
#include "app/communities/community_detail_header.h"
#include "app/communities/community_detail_model.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTabBar;

namespace halvio {

class CommunityRing;
class LazyList;
struct CommunityServices;

// One community: a header with its cover, name, counts, member pictures and actions, a
// floating avatar that rises and fades as the page scrolls, the description, and five tabs
// (all posts, photos, videos, audio, about) in one list that builds rows only near the screen.
// From 1320 px it is framed by an information panel and an actions panel.
class CommunityDetailPage : public QWidget {
    Q_OBJECT
public:
    using Tab = CommunityDetailModel::Tab;
    using enum CommunityDetailModel::Tab;
    static constexpr int kWideFrom = 1024;
    static constexpr int kFramedFrom = 1320;
    static constexpr int kFadeDistance = 140;

    CommunityDetailPage(const Community& community, CommunityServices& services,
                        QWidget* parent = nullptr);
    ~CommunityDetailPage() override;

    // ---- What the tests read ----
    const Community& community() const { return m_model.community(); }
    bool isMember() const { return m_model.isMember(); }
    const std::optional<QString>& myRole() const { return m_model.myRole(); }
    const QList<Post>& allPosts() const { return m_model.allPosts(); }
    int memberRowCount() const { return m_model.memberRowCount(); }
    double avatarOffset() const { return _avatarOffset; }
    double avatarOpacity() const { return _avatarOpacity; }
    // How often the fade changed what the avatar shows.
    int avatarRepaints() const { return m_avatarRepaints; }
    bool postsLoaded() const {
        return m_model.postsState() == CommunityDetailModel::PostsState::Loaded;
    }
    // Whether the community was read once: until then its actions wait.
    bool communityRead() const { return m_model.communityRead(); }
    bool isOwner() const { return m_model.isOwner(); }
    bool _canInviteToCommunity() const { return m_model.canInvite(); }
    LazyList* list() const { return m_list; }
    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);

    static QString formatCount(qint64 count) { return CommunityDetailModel::formatCount(count); }
    static QList<QJsonObject> withPictures(const QList<QJsonObject>& rows, int limit) {
        return CommunityDetailModel::withPictures(rows, limit);
    }

    QCoro::Task<> _refreshAll() { return m_model.refreshAll(); }
    void _onScroll();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool showsSidePanels() const;
    bool isWide() const;
    // Rebuilds the header row once the current event is over.
    void updateHeader();
    void refreshChrome();
    void showPosts();
    void placeAvatar();
    int leadingRows() const;
    int contentRows() const;
    QWidget* buildBar();
    CommunityRing* buildAvatar();
    QWidget* buildRow(int index);
    QWidget* buildPhotoRow(int row);
    QWidget* buildCard(const Post& post);
    QWidget* buildInfoPanel();
    QWidget* buildActionsPanel();
    void refreshLater();

    QCoro::Task<> openSettings();
    void openSearch();
    void openShare();
    void openCreatePost();
    void openInviteFollowers();
    void showMembers();

    CommunityServices& m_services;
    CommunityDetailModel m_model;
    CommunityDetailActions m_actions;
    CommunityDetailHeader m_header;
    double _avatarOffset = 0;
    double _avatarOpacity = 1;
    int m_tab = All;
    bool m_headerQueued = false;
    int m_avatarRepaints = 0;

    QWidget* m_center = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_settingsButton = nullptr;
    QWidget* m_moreButton = nullptr;
    LazyList* m_list = nullptr;
    QPointer<QTabBar> m_tabBar;
    CommunityRing* m_avatar = nullptr;
    QGraphicsOpacityEffect* m_avatarEffect = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    QWidget* m_infoPanel = nullptr;
    QWidget* m_actionsPanel = nullptr;
    QLabel* m_infoStats = nullptr;
    QLabel* m_infoAbout = nullptr;
};

} // namespace halvio
