#pragma once

#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;

namespace halvio {

class LazyList;

// The home of real estate: four tabs, all active listings (search, quick filters, the filter
// sheet), the user's own listings, the favourites and the add wizard. The first tab keeps its
// state; the other three are built anew each time they are shown.
class RealEstatePage : public QWidget {
    Q_OBJECT
public:
    explicit RealEstatePage(RealEstateContext context, QWidget* parent = nullptr);
    ~RealEstatePage() override;

    enum Tab { AllTab = 0, MineTab = 1, FavoritesTab = 2, AddTab = 3 };
    // Moves the tab bar to `tab` (what hosted pages ask for).
    void showTab(int tab);
    int currentTab() const;

    const QList<RealEstateProperty>& listings() const { return _properties; }
    bool isLoading() const { return _loading || _searching; }
    std::optional<PropertyType> selectedType() const { return _selectedType; }
    std::optional<PropertyPurpose> selectedPurpose() const { return _selectedPurpose; }
    QWidget* currentTabPage() const;

    QCoro::Task<> _loadProperties();
    QCoro::Task<> _searchProperties();
    QCoro::Task<> _toggleFavorite(QString id);
    void _openPropertyDetails(const RealEstateProperty& listing);
    void _showFilters();
    // The quick filters in order: label, type, purpose.
    struct QuickFilter {
        QString label;
        std::optional<PropertyType> type;
        std::optional<PropertyPurpose> purpose;
    };
    static QList<QuickFilter> quickFilters();
    // The offline cache entry of a filter (kept per user by the cache itself).
    static QString cacheKey(std::optional<PropertyType> type,
                            std::optional<PropertyPurpose> purpose);

Q_SIGNALS:
    // A load or search has put its list on screen.
    void listingsShown();

private:
    QWidget* _buildAllPropertiesTab();
    QWidget* _buildEmptyState(QWidget* parent);
    QWidget* _buildFiltersSheet();
    QWidget* skeletonList(QWidget* parent) const;
    void selectFilter(std::optional<PropertyType> type, std::optional<PropertyPurpose> purpose);
    void refreshChips();
    void refreshBody();
    void buildTabPage(int tab);
    QCoro::Task<> showDetails(RealEstateProperty listing);

    RealEstateContext m_context;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_tabPages = nullptr;
    QPointer<QWidget> m_hostedPage;
    QPointer<QLineEdit> m_search;
    QPointer<QStackedWidget> m_body;
    QPointer<LazyList> m_list;
    QList<QPointer<QPushButton>> m_chips;
    QList<QPointer<QPushButton>> m_sheetChips;
    QList<RealEstateProperty> _properties;
    bool _loading = true;
    bool _searching = false;
    std::optional<PropertyType> _selectedType;
    std::optional<PropertyPurpose> _selectedPurpose;
    QString _searchText;
    // Loads and searches: the newest answer wins.
    Generation m_loads;
};

} // namespace halvio
