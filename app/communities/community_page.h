#pragma once

#include "app/communities/community_card.h"
#include "app/communities/community_hub_rules.h"
#include "app/communities/model/community.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTabBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class CommunitiesApi;
class CommunityReadsApi;
class LazyList;
class OfflineService;

// The communities hub: discover communities, narrow them by text and category, order them by
// one of four rules, see which are busy now, and open, join, leave or create one.
class CommunityPage : public QWidget {
    Q_OBJECT
public:
    using SortOption = CommunityHubRules::SortOption;

    struct Options {
        CommunitiesApi* api = nullptr;      // required
        CommunityReadsApi* reads = nullptr; // required: the listing, activity and previews
        // The signed-in user's profile row; none when signed out.
        std::function<QCoro::Task<std::optional<QJsonObject>>()> fetchProfile;
        // The connection watcher; none: always online, calls made once.
        OfflineService* offline = nullptr;
        Notifier<int>* communitiesRefresh = nullptr;
        Notifier<QSet<QString>>* blockedCommunities = nullptr;
        std::function<void()> playRefreshSound;
        // Opens a community's page; the default pushes its route.
        std::function<void(QWidget* from, const Community&)> openCommunity;
        // The wizard; true when it created a community. The default pushes CreateCommunityWizard.
        std::function<QCoro::Task<bool>(QWidget* from)> openCreate;
    };

    explicit CommunityPage(Options options, QWidget* parent = nullptr);
    ~CommunityPage() override;

    // ---- What the tests read ----
    const QList<Community>& communities() const { return _communities; }
    bool isLoading() const { return _loading; }
    QList<Community> visibleItems() const;
    SortOption sortOption() const { return _sortOption; }
    const QSet<QString>& memberships() const { return _memberships; }
    const QSet<QString>& favorites() const { return _favorites; }
    const QSet<QString>& pending() const { return _pending; }
    // The card of a listed community, scrolled into view when it was not built.
    CommunityCard* cardOf(const QString& communityId) const;
    LazyList* list() const { return m_list; }
    int currentTab() const;
    void setCurrentTab(int tab);
    const QStringList& interestKeywords() const { return _interests; }

    // ---- Operations ----
    QCoro::Task<> _load();
    QCoro::Task<> _loadActivity(QList<Community> communities);
    QCoro::Task<> _loadMemberships();
    QCoro::Task<> _loadMyInterests();
    void _loadFavorites();
    QCoro::Task<> _refresh();
    QCoro::Task<> _openCreate();
    QCoro::Task<> _togglePreview(Community community);
    QCoro::Task<> _toggleFavorite(QString communityId);
    void _saveFavorites();
    QCoro::Task<> _toggleMembership(Community community);
    void _onSearchChanged(const QString& text);
    void setSortOption(SortOption option);
    void setCategory(const QString& category);

    static inline const QString kFeedCacheKey = QStringLiteral("community_feed_cache");
    static inline const QString kFavoritesKey = QStringLiteral("favorite_communities");

private:
    void buildUi();
    void rebuild();
    void rebuildCategories();
    void rebuildBanner();
    void rebuildList();
    void showLoading(bool loading);
    CommunityCard::State stateOf(const Community& c) const;
    void updateCard(const QString& communityId);
    void placeCreateButton();
    void resizeEvent(QResizeEvent* event) override;

    Options m_options;
    // The hub's state.
    QList<Community> _communities;
    bool _loading = true;
    QSet<QString> _memberships;
    QSet<QString> _favorites;
    CommunityHubRules::Activity _activity;
    QHash<QString, QList<CommunityPostPreview>> _previews;
    QSet<QString> _previewLoading;
    QSet<QString> _expanded;
    QSet<QString> _busy;
    QSet<QString> _pending;
    QString _searchText;
    QString _selectedCategory = CommunityHubRules::kAll;
    SortOption _sortOption = SortOption::MostActive;
    QStringList _interests;
    QTimer* _searchTimer = nullptr;
    QString _typedSearch;

    // The screen: one list that builds rows only near the viewport; row 0 the controls, row 1
    // the tab bar (pinned over the list's top once it scrolls past), then the cards.
    QWidget* buildRow(int index);
    QWidget* buildControls();
    QTabBar* buildTabs(QWidget* parent);
    void placePinnedTabs();
    int contentRows() const;
    void rebuildSortChips();
    bool m_buildingControls = false;
    QStringList m_bannerTexts;

    static constexpr int kLeadingRows = 2;
    // The height of the band under the list that holds the create button.
    static constexpr int kCreateBand = 80;
    LazyList* m_list = nullptr;
    QPointer<QLineEdit> m_search;
    QPointer<QWidget> m_categoryBox;
    QPointer<QHBoxLayout> m_categoryRow;
    QStringList m_shownCategories;
    QPointer<QWidget> m_sortBox;
    QPointer<QWidget> m_banner;
    QPointer<QWidget> m_bannerTags;
    QPointer<QTabBar> m_tabs;
    QTabBar* m_pinnedTabs = nullptr;
    int m_tab = 0;
    enum class Body { Loading, Empty, List };
    Body m_bodyState = Body::Loading;
    QList<Community> m_items;
    QHash<QString, QPointer<CommunityCard>> m_cards;
    QToolButton* m_create = nullptr;
};

} // namespace halvio
