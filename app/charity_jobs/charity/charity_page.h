#pragma once

#include "app/charity_jobs/charity/charity_item.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "app/charity_jobs/charity/charity_services.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace halvio {

class LazyList;

// The home of the charity area: donations, help requests and urgent cases as cards, the
// statistics bar, the city and category filter, the add sheet and the settings entry. The last
// good lists stay on the device per user and filter and show only when a load brings nothing.
class CharityPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { Donations = 0, Requests = 1, Urgent = 2 };

    explicit CharityPage(CharityServices services, QWidget* parent = nullptr);
    ~CharityPage() override;

    bool isLoading() const { return _loading; }
    bool loadFailed() const { return _loadFailed; }
    const QList<CharityItem>& items(Tab tab) const { return m_lists[tab]; }
    const CharityStats& stats() const { return _stats; }
    const QSet<QString>& interestIds() const { return m_interests; }
    QString selectedCity() const { return _selectedCity; }
    QString selectedCategory() const { return _selectedCategory; }
    int currentTab() const;
    void setCurrentTab(int tab);
    // What choosing a value in the filter bar does.
    void selectCity(const QString& city);
    void selectCategory(const QString& categoryLabel);

    QCoro::Task<> _loadCharityItems();
    void _showAddCharityDialog();
    QCoro::Task<> _openAddCharity(CharityType type);
    QCoro::Task<> _openSettings();

    static QString cacheBase(Tab tab);
    // Items a tab reads at a time; the next come as its end scrolls near.
    static constexpr int kPageSize = 20;
    // Whether the tab's list may go on past what it holds.
    bool hasMore(Tab tab) const { return m_more[tab]; }
    QCoro::Task<> loadMore(Tab tab);

Q_SIGNALS:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _buildTopBar();
    QWidget* _buildStatsBar();
    QWidget* _buildStatItem(const QString& label, QLabel** value, const QString& icon,
                            const QColor& colour);
    QWidget* _buildFilterBar();
    QWidget* _buildCharityList(Tab tab, const QString& emptyText);
    QWidget* _buildCharitySkeletonList();
    QWidget* _buildActionButton(const QString& title, const QString& subtitle, const QString& icon,
                                const QColor& colour, std::function<void()> action);
    void showState();
    void startLoad();

    CharityServices m_services;
    bool _loading = true;
    bool _loadFailed = false;
    QString _selectedCity;
    QString _selectedCategory;
    std::array<QList<CharityItem>, 3> m_lists;
    std::array<bool, 3> m_more{};
    std::array<bool, 3> m_loadingMore{};
    // Rows read from the server per tab: the next page's offset. Items added by others meanwhile
    // shift the server's order, so a page can repeat rows already shown.
    std::array<int, 3> m_read{};
    QSet<QString> m_interests;
    CharityStats _stats;
    Generation m_loads;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<QStackedWidget*, 3> m_states{};
    std::array<LazyList*, 3> m_views{};
    std::array<QLabel*, 3> m_statValues{};
    QComboBox* m_city = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace halvio
