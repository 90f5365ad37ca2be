#pragma once

#include "app/groups/chat_group.h"
#include "app/home/home_counters.h"
#include "app/home/home_slot.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;
class QToolButton;
class QLabel;

namespace halvio {

class AppServices;

class ActiveSvgIcon;
class HomeAccountPanel;
class DesktopSidebar;

// The signed-in user's main screen: eighteen page slots in a fixed order, a top bar with a tab
// strip, and two layouts chosen by the available width (one column under 1100 px, three columns
// from 1100 px up). Pages are addressed by their index, the number of their HomeSlot.
class HomePage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageCount = HomeSlots::count;
    static constexpr int kDesktopWidth = 1100;
    static constexpr int kSidebarWidth = 300;
    static constexpr int kCentreMaxWidth = 720;
    static constexpr int kAccountPanelWidth = 360;

    // What the shell reaches outside itself. backendServices() gives the real ones; an empty
    // function means the feature behind it is not there yet (the shell then leaves that step).
    struct Services {
        HomeCounters::Options counters;
        std::function<bool()> hasSession;
        // A sign-in callback link, checked by the client (only a flow it started completes).
        std::function<QCoro::Task<bool>(QUrl)> completeSignInLink;
        // The joined group's id for an invitation token.
        std::function<QCoro::Task<QString>(QString)> acceptInviteLink;
        // The group's row, none when there is none.
        std::function<QCoro::Task<std::optional<ChatGroup>>(QString)> fetchGroup;
        // Marking read before a badge is cleared; true when it worked.
        std::function<QCoro::Task<bool>()> markNotificationsRead;
        std::function<QCoro::Task<bool>()> markChatsRead;
        std::function<QCoro::Task<>()> signOut;
        // Presence of the signed-in user: started with a signed-in shell, stopped when it goes.
        std::function<QCoro::Task<>()> startPresence;
        std::function<QCoro::Task<>()> stopPresence;
        // Reads the video pool once at start (12 s at most) so the videos tab opens with it.
        std::function<QCoro::Task<>(QObject* owner)> warmUpVideos;
        // The TV badge's count; null: no badge.
        Notifier<int>* tvCount = nullptr;
        // The session's services: the feed and the pages the shell opens. Null: the shell
        // shows an empty feed slot and opens no profile.
        AppServices* root = nullptr;
    };
    static Services backendServices(AppServices& root);
    // Completes once every presence start and stop that shells queued so far has run.
    static QCoro::Task<> afterPresenceSteps();

    explicit HomePage(AppServices& root, QWidget* parent = nullptr);
    explicit HomePage(Services services, QWidget* parent = nullptr);
    ~HomePage() override;

    // The slot of page `index`, its page made now if it has not been shown yet.
    QWidget* pageSlot(int index);
    QWidget* pageSlot(HomeSlot slot) { return pageSlot(HomeSlots::index(slot)); }

    void handleTabSelection(int tab, bool fromBottom = false);
    void navigateToExtraSection(int index, bool fromBottom);
    void openNotifications();
    static int toPageIndex(int tab);
    static std::optional<int> nextAllowedPage(int current, bool forward);
    void previewSetActiveFlags(int page);
    void onPageChanged(int page);

    // Swipe gesture of the narrow layout: a drag in a direction, then its end or cancel.
    void swipeUpdate(double dx);
    void swipeEnd(double velocityX);
    void swipeCancel();

    bool isDesktopLayout() const { return m_desktop; }
    // The page a page view shows (narrow) or the centre page (desktop).
    int shownPage() const;
    int currentIndex() const { return m_currentIndex; }
    int topTabIndex() const { return m_topTabIndex; }
    bool isSearchActive() const { return m_isSearchActive; }
    bool isChatActive() const { return m_isChatActive; }
    bool isNotificationsActive() const { return m_isNotificationsActive; }

    void setBadgeCounts(int unreadNotifications, int unreadChats, int newVideos);
    int unreadNotifications() const;
    int unreadChats() const;
    int newVideos() const;
    static QString badgeText(int count);
    HomeCounters* counters() const { return m_counters; }

    // Deep links: every link the process receives while the shell lives comes here.
    void handleUri(const std::optional<QUrl>& link);
    bool inviteTokenHandled(const QString& token) const {
        return m_handledInviteTokens.contains(token);
    }

    // The account panel's sign-out: asks first, then signs out and shows the login screen.
    QCoro::Task<> desktopLogout();

Q_SIGNALS:
    void selectionChanged();
    void mainMenuRequested();
    void liveTvRequested();
    // Screens of other areas, opened by whoever builds them.
    void profileRequested(const QString& userId);
    void settingsRequested();
    void securityRequested();
    void supportRequested();
    void shareRequested();
    void downloadPageRequested();
    // Opens the group's conversation when the shell has a root.
    void groupJoined(const halvio::ChatGroup& group);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A page pushed over the shell hides it: its counts rest meanwhile.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The settings area's screens the account panel opens.
    enum class SettingsEntry { Settings, Security, Accounts };
    void pushSettingsScreen(SettingsEntry entry);
    void buildTopBar(QVBoxLayout* root);
    // Makes page `index` inside its slot the first time it is shown or asked for.
    void fillSlot(int index);
    void applyLayout(bool desktop);
    void setFlagsFromPage(int page);
    void jumpTo(int page);
    void jumpTo(HomeSlot slot) { jumpTo(HomeSlots::index(slot)); }
    void selectSlot(HomeSlot slot) { handleTabSelection(HomeSlots::index(slot)); }
    void refresh();
    int centrePage() const;
    void initializeDeepLinking();
    QCoro::Task<> handleGroupInviteLink(QString token);
    QCoro::Task<> completeSignIn(QUrl link);
    QCoro::Task<> markReadThenClear(HomeSlot slot);
    QLabel* badge(HomeCount count) const { return m_badges[static_cast<size_t>(count)]; }

    int m_currentIndex = 0;
    int m_topTabIndex = 0;
    Services m_services;
    HomeCounters* m_counters = nullptr;
    QSet<QString> m_handledInviteTokens;
    bool m_isSearchActive = false;
    bool m_isChatActive = false;
    bool m_isNotificationsActive = false;
    bool m_desktop = false;
    bool m_layoutChosen = false;
    std::optional<int> m_pendingSwipePage;

    QStackedWidget* m_pages = nullptr;
    std::vector<bool> m_slotFilled;
    QHBoxLayout* m_body = nullptr;
    DesktopSidebar* m_sidebar = nullptr;
    HomeAccountPanel* m_accountPanel = nullptr;
    QWidget* m_centre = nullptr;
    QToolButton* m_searchButton = nullptr;
    std::array<ActiveSvgIcon*, 3> m_barIcons{}; // search, live TV, main menu
    std::array<QToolButton*, 5> m_tabs{};
    std::array<ActiveSvgIcon*, 4> m_tabIcons{};
    std::array<QLabel*, 3> m_badges{}; // in HomeCount order
};

} // namespace halvio
