#pragma once

#include <QWidget>

#include <array>
#include <optional>

class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;
class QToolButton;
class QLabel;

namespace halvio {

class HomeSidebar;

// The signed-in user's main screen: eighteen page slots in a fixed order, a top bar with a tab
// strip, and two layouts chosen by the available width (one column under 1100 px, three columns
// from 1100 px up). Pages are addressed everywhere by their index.
class HomePage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageCount = 18;
    static constexpr int kDesktopWidth = 1100;
    static constexpr int kSidebarWidth = 300;
    static constexpr int kCentreMaxWidth = 720;
    static constexpr int kAccountPanelWidth = 360;
    static constexpr std::array<int, 5> kSwipeOrder{0, 1, 16, 13, 17};

    explicit HomePage(QWidget* parent = nullptr);
    ~HomePage() override;

    // The slot of page `index`; a later subsystem places its page inside it.
    QWidget* pageSlot(int index) const;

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
    int unreadNotifications() const { return m_unreadNotifications; }
    int unreadChats() const { return m_unreadChats; }
    int newVideos() const { return m_newVideos; }
    static QString badgeText(int count);

Q_SIGNALS:
    void selectionChanged();
    void mainMenuRequested();
    void liveTvRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTopBar(QVBoxLayout* root);
    void applyLayout(bool desktop);
    void setFlagsFromPage(int page);
    void jumpTo(int page);
    void refresh();
    int centrePage() const;

    int m_currentIndex = 0;
    int m_topTabIndex = 0;
    int m_unreadNotifications = 0;
    int m_unreadChats = 0;
    int m_newVideos = 0;
    bool m_isSearchActive = false;
    bool m_isChatActive = false;
    bool m_isNotificationsActive = false;
    bool m_desktop = false;
    bool m_layoutChosen = false;
    std::optional<int> m_pendingSwipePage;

    QStackedWidget* m_pages = nullptr;
    QHBoxLayout* m_body = nullptr;
    HomeSidebar* m_sidebar = nullptr;
    QWidget* m_accountPanel = nullptr;
    QWidget* m_centre = nullptr;
    QToolButton* m_searchButton = nullptr;
    std::array<QToolButton*, 5> m_tabs{};
    std::array<QLabel*, 3> m_badges{};
};

} // namespace halvio
