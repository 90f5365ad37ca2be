#pragma once

#include "app/communities/communities_api.h"
#include "app/communities/model/community.h"
#include "app/posts/post.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTabBar;

namespace halvio {

class LazyList;
struct CommunityServices;

// One community: a header with its cover, name, counts, member pictures and actions, a
// floating avatar that rises and fades as the page scrolls, the description, and five tabs
// (all posts, photos, videos, audio, about) in one list that builds rows only near the screen.
// From 1320 px it is framed by an information panel and an actions panel.
class CommunityDetailPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { All, Photos, Videos, Audio, About };
    static constexpr int kWideFrom = 1024;
    static constexpr int kFramedFrom = 1320;
    static constexpr int kFadeDistance = 140;
    static constexpr int kPostsPage = 50;

    CommunityDetailPage(const Community& community, CommunityServices& services,
                        QWidget* parent = nullptr);
    ~CommunityDetailPage() override;

    // ---- What the tests read ----
    const Community& community() const { return _comm; }
    bool isMember() const { return _isMember; }
    bool isJoining() const { return m_join.isRunning(); }
    const std::optional<QString>& myRole() const { return _myRole; }
    const QList<Post>& allPosts() const { return _allPosts; }
    const QList<Post>& imagePosts() const { return _imagePosts; }
    const QList<Post>& videoPosts() const { return _videoPosts; }
    const QList<Post>& audioPosts() const { return _audioPosts; }
    const QList<QJsonObject>& membersPreview() const { return _membersPreview; }
    int memberRowCount() const { return _memberRowCount; }
    double avatarOffset() const { return _avatarOffset; }
    double avatarOpacity() const { return _avatarOpacity; }
    // How often the fade changed what the avatar shows.
    int avatarRepaints() const { return m_avatarRepaints; }
    bool postsLoaded() const { return m_postsState == PostsState::Loaded; }
    // Whether the community was read once: until then its actions wait.
    bool communityRead() const { return m_communityRead; }
    // The community's posts of a tab: the backend's count once read, else those loaded.
    qint64 postCount(int tab) const;
    bool isOwner() const;
    bool _canInviteToCommunity() const;
    bool showsSidePanels() const;
    bool isWide() const;
    LazyList* list() const { return m_list; }
    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);

    // The counts line's number: in full below 1000, else in the short form.
    static QString formatCount(qint64 count);
    // The members with a picture, the first `limit` of them.
    static QList<QJsonObject> withPictures(const QList<QJsonObject>& rows, int limit);

    // ---- Loading ----
    QCoro::Task<> _refreshHeader();
    QCoro::Task<> _loadMyRole();
    QCoro::Task<> _loadMembersPreview();
    QCoro::Task<> _checkMember();
    QCoro::Task<> _refreshAll();
    void _categorizePostsByType(const QList<Post>& posts);
    void _onScroll();

    // ---- Actions ----
    QCoro::Task<> _toggleJoin();
    QCoro::Task<> _showMoreOptions();
    QCoro::Task<> _leaveCommunity();
    QCoro::Task<> _blockCommunity();
    QCoro::Task<> _reportCommunity();
    QCoro::Task<> _submitReport(QString reason);
    QCoro::Task<> _openSettings();
    void _openSearch();
    void _openShare();
    void _openCreatePost();
    void _openInviteFollowers();
    void _showMembers();
    void _hideCommunityPostLocally(const QString& postId);
    void _hideCommunityPostLocallyByUser(const QString& userId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class PostsState { Loading, Failed, Loaded };

    QCoro::Task<> loadPosts();
    QCoro::Task<> loadPostCounts();
    QCoro::Task<> toggleJoinOnce();
    QCoro::Task<> leaveOrBlock(bool block);
    // The next page of posts once the list nears its end.
    QCoro::Task<> loadMorePosts();
    QCoro::Task<> loadMoreOnce();
    void applyPosts(const QList<Post>& posts);
    // Rebuilds the header row once the current event is over.
    void updateHeader();
    void refreshChrome();
    void placeAvatar();
    void returnToHub();
    int leadingRows() const;
    int contentRows() const;
    QList<Post> tabPosts() const;
    QWidget* buildRow(int index);
    QWidget* buildHeader();
    QWidget* buildMemberPictures(QWidget* parent);
    QWidget* buildAbout();
    QWidget* buildPhotoRow(int row);
    QWidget* buildCard(const Post& post);
    QWidget* buildInfoPanel();
    QWidget* buildActionsPanel();
    QString tabLabel(int tab) const;

    CommunityServices& m_services;
    Community _comm;
    bool _isMember = false;
    SingleFlight<> m_join;
    SingleFlight<> m_more;
    bool m_allPostsRead = false;
    bool m_communityRead = false;
    std::optional<CommunitiesApi::PostCounts> m_counts;
    std::optional<QString> _myRole;
    QList<Post> _allPosts;
    QList<Post> _imagePosts;
    QList<Post> _videoPosts;
    QList<Post> _audioPosts;
    QList<QJsonObject> _membersPreview;
    int _memberRowCount = 0;
    double _avatarOffset = 0;
    double _avatarOpacity = 1;
    PostsState m_postsState = PostsState::Loading;
    QString m_postsError;
    int m_tab = All;
    bool m_headerQueued = false;
    int m_avatarRepaints = 0;

    QWidget* m_center = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_settingsButton = nullptr;
    QWidget* m_moreButton = nullptr;
    LazyList* m_list = nullptr;
    QPointer<QTabBar> m_tabBar;
    QWidget* m_avatar = nullptr;
    QGraphicsOpacityEffect* m_avatarEffect = nullptr;
    QPropertyAnimation* m_fade = nullptr;
    QWidget* m_infoPanel = nullptr;
    QWidget* m_actionsPanel = nullptr;
    QLabel* m_infoStats = nullptr;
    QLabel* m_infoAbout = nullptr;
};

} // namespace halvio
