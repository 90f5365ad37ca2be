#pragma once

#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_product.h"
#include "app/marketplace/marketplace_rules.h"
#include "app/marketplace/product_category.h"
#include "platform/async/generation.h"
#include "platform/async/single_flight.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace halvio {

class LazyList;
class MarketplaceSearchBar;

// How the listings are shown.
enum class LayoutType { list, grid, large };

// The marketplace's home screen: active listings as a list, grid or large cards, paged while
// scrolling; a categories tab; search, filters and the add-product wizard. The first page and
// the categories fall back to the copies of the last 24 hours only when offline or the read
// failed; the newest load, search or page wins over older answers.
class MarketplacePage : public QWidget {
    Q_OBJECT
public:
    explicit MarketplacePage(MarketplaceContext context, QWidget* parent = nullptr);

    static constexpr const char* kCategoriesCache = "marketplace_categories_cache";
    static constexpr const char* kProductsCache = "marketplace_products_cache";

    const QList<MarketplaceProduct>& products() const { return m_products; }
    const QList<ProductCategory>& categories() const { return m_categories; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_more.isRunning(); }
    LayoutType layout() const { return m_layout; }
    const ProductFilters& filters() const { return m_filters; }
    const QString& searchText() const { return m_searchText; }

    void _toggleLayout();
    void _showFilters();
    void _handleFavoriteToggle(const QString& productId);
    // The search with the current text and filters.
    void search();
    void setSearchText(const QString& text);
    void applyFilters(const ProductFilters& filters);
    void selectCategory(const ProductCategory& category);
    void reload();
    void loadMore();

Q_SIGNALS:
    // A load, search or page ended (for tests and the bench).
    void loaded();

private:
    QCoro::Task<> _loadInitialData();
    QCoro::Task<> _loadMoreProducts();
    QCoro::Task<> _searchProducts();
    QCoro::Task<> toggleFavorite(QString productId);
    // True with a signed-in user, else after the sign-in page closed with one.
    QCoro::Task<bool> _ensureLoggedIn();
    QCoro::Task<> openWizard();
    void showProducts();
    void showCategories();
    QWidget* buildCard(int index);
    void rebuildList();
    void resizeList(int oldCells, int newCells);

    MarketplaceContext m_context;
    LayoutType m_layout = LayoutType::list;
    QList<ProductCategory> m_categories;
    QList<MarketplaceProduct> m_products;
    bool m_loading = true;
    bool m_searchActive = false;
    bool m_atEnd = false;
    QString m_searchText;
    ProductFilters m_filters;
    QSet<QString> m_favoriteBusy;

    QToolButton* m_layoutButton = nullptr;
    QTabBar* _tabController = nullptr;
    QStackedWidget* m_tabs = nullptr;
    QStackedWidget* m_home = nullptr;
    QStackedWidget* m_categoriesTab = nullptr;
    MarketplaceSearchBar* m_searchBar = nullptr;
    LazyList* m_list = nullptr;
    Generation m_loads;
    SingleFlight<> m_more;
};

} // namespace halvio
