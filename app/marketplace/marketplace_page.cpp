/*
 * Shows the marketplace's products and categories and runs the loads that fill them. A full load,
 * a search and a next page are coroutines that write m_products and then refresh the list. Each
 * load or search takes a new ticket from m_loads, and an answer whose ticket is no longer current
 * is dropped; a next page borrows the current ticket. m_loading, m_atEnd and m_searchActive decide
 * what is shown, whether more may be fetched and from which call. After each wait the page may be
 * gone, so a QPointer is tested before members are used.
 */
#include "app/marketplace/marketplace_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/marketplace/create_product_wizard.h"
#include "app/marketplace/marketplace_category_grid.h"
#include "app/marketplace/marketplace_filters.h"
#include "app/marketplace/marketplace_logging.h"
#include "app/marketplace/marketplace_product_card.h"
#include "app/marketplace/marketplace_search_bar.h"
#include "app/marketplace/marketplace_service.h"
#include "app/marketplace/product_actions.h"
#include "app/marketplace/product_details_page.h"
#include "app/marketplace/product_skeleton.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/while_shown.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The cache keys are plain char constants. The same key must serve saving and loading, or the
// stored copy is not found.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Needs a toMap() on the model; fromCache() needs the matching static fromMap(), which returns
// nothing for a row it refuses.
template <typename Model> QJsonArray toRows(const QList<Model>& list) {
    QJsonArray rows;
    for (const Model& m : list)
        rows.append(m.toMap());
    return rows;
}

// A cached list: every entry or nothing (one entry the model refuses empties it).
template <typename Model> QList<Model> fromCache(const QString& cacheKey) {
    QList<Model> out;
    // Nothing stored and something other than an array are treated alike: an empty list, without a
    // log line.
    const std::optional<QJsonValue> cached = OfflineCacheService::loadJson(cacheKey);
    if (!cached || !cached->isArray())
        return out;
    for (const QJsonValue& row : cached->toArray()) {
        // A row that is not an object counts as refused, just like one fromMap() turns down.
        const std::optional<Model> model =
            row.isObject() ? Model::fromMap(row.toObject()) : std::nullopt;
        if (!model) {
            qCDebug(lcMarketplace) << "a cached list was unreadable:" << cacheKey;
            return {};
        }
        out.append(*model);
    }
    return out;
}

// Placeholders in a scroll area of their own: their height never sizes the page.
QWidget* skeletonColumn(int count, int columns, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget(scroll);
    auto* grid = new QGridLayout(box);
    grid->setSpacing(12);
    // Fills row by row: with two columns, item 3 goes to row 1, column 1. `columns` must not be
    // zero.
    for (int i = 0; i < count; ++i)
        grid->addWidget(new ProductSkeleton(box), i / columns, i % columns);
    // A row past the last placeholder takes the spare height, so they stay at the top. Six in two
    // columns fill rows 0 to 2 and row 4 stretches.
    grid->setRowStretch(count / columns + 1, 1);
    scroll->setWidget(box);
    return scroll;
}

} // namespace

MarketplacePage::MarketplacePage(MarketplaceContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    setObjectName(u"marketplacePage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 6, 12, 0);
    auto* title = new QLabel(u"السوق"_s, this);
    title->setObjectName(u"marketplaceTitle"_s);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    bar->addWidget(title, 1);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(u"marketplaceRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setAutoRaise(true);
    bar->addWidget(refresh);
    m_layoutButton = new QToolButton(this);
    m_layoutButton->setObjectName(u"marketplaceLayout"_s);
    m_layoutButton->setToolTip(u"تغيير التخطيط"_s);
    m_layoutButton->setAutoRaise(true);
    bar->addWidget(m_layoutButton);
    auto* filters = new QToolButton(this);
    filters->setObjectName(u"marketplaceFiltersButton"_s);
    filters->setToolTip(u"الفلاتر"_s);
    filters->setAutoRaise(true);
    bar->addWidget(filters);
    column->addLayout(bar);
    // Icons are painted in a fixed colour, so a theme change has to draw them anew. The layout
    // button shows the layout in use, not the next one; _toggleLayout() holds the same mapping and
    // must agree.
    AppTheme::onThemeChange(this, [this, refresh, filters] {
        const QColor ink = AppTheme::getIconColor(this);
        refresh->setIcon(Icons::icon(u"refresh"_s, ink));
        filters->setIcon(Icons::icon(u"filter_list"_s, ink));
        const QString icon = m_layout == LayoutType::list   ? u"view_list"_s
                             : m_layout == LayoutType::grid ? u"grid_view"_s
                                                            : u"view_agenda"_s;
        m_layoutButton->setIcon(Icons::icon(icon, ink));
    });

    _tabController = new QTabBar(this);
    _tabController->setObjectName(u"marketplaceTabs"_s);
    _tabController->addTab(u"الرئيسية"_s);
    _tabController->addTab(u"الفئات"_s);
    _tabController->setExpanding(true);
    column->addWidget(_tabController);

    m_searchBar = new MarketplaceSearchBar([this](const QString& text) { setSearchText(text); },
                                           [this] { _showFilters(); }, this);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->addWidget(m_searchBar);
    column->addLayout(searchRow);

    // The pages of this stack must keep the order of the tabs, since the tab index is passed
    // straight to it.
    m_tabs = new QStackedWidget(this);
    m_home = new QStackedWidget(m_tabs);
    m_home->setObjectName(u"marketplaceHome"_s);
    // The order of adding matters: showProducts() picks index 0 for the placeholders, 1 for the
    // empty message and 2 for the list.
    m_home->addWidget(skeletonColumn(8, 1, m_home));
    auto* empty = new QWidget(m_home);
    empty->setObjectName(u"marketplaceEmpty"_s);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* bag = new QLabel(empty);
    bag->setAlignment(Qt::AlignCenter);
    bag->setPixmap(Icons::pixmap(u"shopping_bag"_s, QColor(0x9E, 0x9E, 0x9E), 72));
    emptyColumn->addWidget(bag);
    auto* none = new QLabel(u"لا توجد منتجات"_s, empty);
    none->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(none);
    auto* first = new QLabel(u"كن أول من يضيف منتج!"_s, empty);
    first->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(first);
    emptyColumn->addStretch(1);
    m_home->addWidget(empty);
    m_list = new LazyList(LazyList::Mode::Vertical, m_home);
    m_list->setObjectName(u"marketplaceList"_s);
    m_list->setEstimatedExtent(420);
    m_list->setNearEndThreshold(200);
    m_home->addWidget(m_list);
    m_tabs->addWidget(m_home);
    m_categoriesTab = new QStackedWidget(m_tabs);
    m_categoriesTab->setObjectName(u"marketplaceCategoriesTab"_s);
    // Stays at index 0 for good; showCategories() replaces only what comes after it.
    m_categoriesTab->addWidget(skeletonColumn(6, 2, m_categoriesTab));
    m_tabs->addWidget(m_categoriesTab);
    column->addWidget(m_tabs, 1);

    auto* add = new QPushButton(Icons::icon(u"add"_s, Qt::white), u"إضافة منتج"_s, this);
    add->setObjectName(u"marketplaceAddProduct"_s);
    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(12, 4, 12, 12);
    addRow->addStretch(1);
    addRow->addWidget(add);
    column->addLayout(addRow);

    connect(_tabController, &QTabBar::currentChanged, m_tabs, &QStackedWidget::setCurrentIndex);
    connect(m_layoutButton, &QToolButton::clicked, this, &MarketplacePage::_toggleLayout);
    connect(filters, &QToolButton::clicked, this, &MarketplacePage::_showFilters);
    connect(refresh, &QToolButton::clicked, this, &MarketplacePage::reload);
    connect(m_list, &LazyList::nearEnd, this, &MarketplacePage::loadMore);
    // The wizard runs as a coroutine that waits for its page to close, so the click returns at
    // once.
    connect(add, &QPushButton::clicked, this, [this] { spawn(openWizard(), u"add product"_s); });
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, &MarketplacePage::reload);

    rebuildList();
    showProducts();
    showCategories();
    // Comes last: the load starts running inside this call and at once uses the stacks and the
    // list made above.
    reload();
}

void MarketplacePage::reload() {
    spawn(_loadInitialData(), u"marketplace load"_s);
}

void MarketplacePage::search() {
    spawn(_searchProducts(), u"marketplace search"_s);
}

void MarketplacePage::loadMore() {
    // One page at a time, none while a load or search is replacing the list, and none after a
    // short page or a cached list has set m_atEnd.
    if (m_more.isRunning() || m_loading || m_atEnd)
        return;
    spawn(m_more.run([this] { return _loadMoreProducts(); }), u"marketplace page"_s);
}

void MarketplacePage::setSearchText(const QString& text) {
    // Each new text starts a search of its own. Their answers may arrive in any order; only the
    // newest is shown.
    m_searchText = text;
    search();
}

void MarketplacePage::applyFilters(const ProductFilters& filters) {
    // Replaces the filters as a whole, without merging them into the old ones. The search text is
    // kept.
    m_filters = filters;
    if (m_filters.sortBy.isEmpty())
        m_filters.sortBy = u"created_at"_s;
    search();
}

void MarketplacePage::selectCategory(const ProductCategory& category) {
    // Narrows the current search: the text and the other filters stay in force.
    m_filters.categoryId = category.id;
    // Brings the products tab forward, where the results appear.
    _tabController->setCurrentIndex(0);
    search();
}

QCoro::Task<> MarketplacePage::_loadInitialData() {
    QPointer self{this};
    // Makes any load or search still under way stale.
    const Generation::Ticket ticket = m_loads.next();
    m_loading = true;
    // The full list is fetched without text or filters, so later pages must come from the same
    // call and not from the search.
    m_searchActive = false;
    m_atEnd = false;
    // Cleared before the wait, and m_loading is already set, so both tabs show placeholders.
    m_products.clear();
    showProducts();
    showCategories();
    // Copied to a local so that the calls below capture the service and not the page.
    MarketplaceService* service = m_context.service;
    using Categories = std::optional<QList<ProductCategory>>;
    using Products = std::optional<QList<MarketplaceProduct>>;
    // The retries call these after waits of their own, when the page and its service may be gone.
    std::function<QCoro::Task<Categories>()> categoriesCall =
        whileShown<Categories>(this, [service]() -> QCoro::Task<Categories> {
            QList<ProductCategory> list = co_await service->getMainCategoriesWithSubs();
            co_return Categories(list);
        });
    std::function<QCoro::Task<Products>()> productsCall =
        whileShown<Products>(this, [service]() -> QCoro::Task<Products> {
            QList<MarketplaceProduct> list = co_await service->getProductsWithDetails(0);
            co_return Products(list);
        });
    // An empty optional means the backend did not answer, which differs from an answer with no
    // categories. Products are asked for only after this one finishes.
    const Categories categories =
        co_await OfflineService::instance().safeApiCall(categoriesCall, Categories(), 2);
    // The page may have gone, or a newer load or search may have started. m_loading is left set on
    // purpose: it now belongs to the newer run.
    if (!self || !ticket.isCurrent())
        co_return;
    const Products products =
        co_await OfflineService::instance().safeApiCall(productsCall, Products(), 2);
    if (!self || !ticket.isCurrent())
        co_return;
    // The copies stand in only when the backend could not answer.
    QList<ProductCategory> shownCategories;
    // An empty answer is shown as it is but not saved, so it does not wipe the last useful copy.
    if (categories) {
        shownCategories = *categories;
        if (!shownCategories.isEmpty())
            OfflineCacheService::saveJson(key(kCategoriesCache),
                                          QJsonValue(toRows(shownCategories)));
    } else {
        shownCategories = fromCache<ProductCategory>(key(kCategoriesCache));
    }
    QList<MarketplaceProduct> shownProducts;
    // Same rule as for the categories; one list can come from the backend and the other from the
    // cache.
    if (products) {
        shownProducts = *products;
        if (!shownProducts.isEmpty())
            OfflineCacheService::saveJson(key(kProductsCache), QJsonValue(toRows(shownProducts)));
    } else {
        shownProducts = fromCache<MarketplaceProduct>(key(kProductsCache));
    }
    // Cleaned only for display: the cache holds the list as received, and cached copies are
    // cleaned here too.
    m_categories = MarketplaceRules::cleanCategories(shownCategories);
    m_products = shownProducts;
    // A cached list has no further pages. Otherwise a page shorter than kPageSize is the last; a
    // full one may be followed by an empty one.
    m_atEnd = !products || shownProducts.size() < MarketplaceService::kPageSize;
    // Must be cleared before the two show calls, which would otherwise keep the placeholders.
    m_loading = false;
    showProducts();
    showCategories();
    Q_EMIT loaded();
}

QCoro::Task<> MarketplacePage::_loadMoreProducts() {
    QPointer self{this};
    // A page belongs to the list it was asked for: a newer load or search drops it.
    const Generation::Ticket ticket = m_loads.current();
    // The number of products held is also the position of the next one to fetch.
    const int offset = int(m_products.size());
    // Text, filters and source are copied before the wait, so the request does not change when the
    // user types meanwhile.
    const bool searching = m_searchActive;
    const QString query = m_searchText;
    const ProductFilters filters = m_filters;
    MarketplaceService* service = m_context.service;
    // Makes room for one more cell, which buildCard() fills with a placeholder because no product
    // has that index yet.
    resizeList(offset, offset + 1);
    try {
        QList<MarketplaceProduct> page;
        if (searching)
            page = co_await service->searchProducts(query, MarketplaceService::kPageSize, filters,
                                                    offset);
        else
            page = co_await service->getProductsWithDetails(offset);
        if (!self)
            co_return;
        // m_products now belongs to a newer load or search; appending this page would mix two
        // lists.
        if (!ticket.isCurrent()) {
            rebuildList();
            co_return;
        }
        m_atEnd = page.size() < MarketplaceService::kPageSize;
        m_products += page;
        // The placeholder's cell is counted as old. With 20 products and 20 more in a single
        // column, 21 cells become 40: the last old row is built again and 19 are added.
        resizeList(offset + 1, int(m_products.size()));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Only logged, with no message to the user. m_atEnd is left alone, so scrolling near the
        // end can ask again.
        qCDebug(lcMarketplace) << "MarketplacePage._loadMoreProducts error:"
                               << ErrorUtils::errorText(e);
        rebuildList();
    }
    Q_EMIT loaded();
}

QCoro::Task<> MarketplacePage::_searchProducts() {
    QPointer self{this};
    // Overtakes an initial load as well as an earlier search.
    const Generation::Ticket ticket = m_loads.next();
    // m_products is not cleared here, so after a failed search the former list can be shown again.
    m_loading = true;
    showProducts();
    const QString query = m_searchText;
    const ProductFilters filters = m_filters;
    MarketplaceService* service = m_context.service;
    try {
        QList<MarketplaceProduct> found =
            co_await service->searchProducts(query, MarketplaceService::kPageSize, filters, 0);
        if (!self || !ticket.isCurrent())
            co_return;
        // Replaces the list from offset 0; following pages are then fetched with the search call,
        // because m_searchActive is set.
        m_products = found;
        m_searchActive = true;
        m_atEnd = found.size() < MarketplaceService::kPageSize;
    } catch (const std::exception& e) {
        // The failure of an overtaken search is not reported, and the placeholders are left to the
        // newer run.
        if (!self || !ticket.isCurrent())
            co_return;
        ProductActions::failure(this, ErrorUtils::userFriendlyMessage(e, u"خطأ في البحث"_s));
    }
    // Reached after success and failure alike, so the placeholders do not stay when the search
    // fails.
    m_loading = false;
    showProducts();
    Q_EMIT loaded();
}

void MarketplacePage::_showFilters() {
    // The sheet gets copies of the categories and filters; changes come back only through the two
    // callbacks, which do nothing once the page is gone.
    auto* sheet = new MarketplaceFilters(
        MarketplaceRules::mainCategories(m_categories), m_filters,
        [self = QPointer(this)](const QVariantMap& map) {
            if (self)
                self->applyFilters(ProductFilters::fromMap(map));
        },
        [self = QPointer(this)] {
            if (!self)
                return;
            // Every filter off, the order back to the newest; the text stays.
            self->m_filters.categoryId.reset();
            self->m_filters.city.reset();
            self->m_filters.minPrice.reset();
            self->m_filters.maxPrice.reset();
            self->m_filters.condition.reset();
            self->m_filters.sortBy = u"created_at"_s;
            self->search();
        });
    BottomSheetOptions options;
    options.heightFraction = 0.85;
    showBottomSheet(this, sheet, options);
}

void MarketplacePage::_toggleLayout() {
    // Goes round list, grid, large and back to list.
    m_layout = m_layout == LayoutType::list   ? LayoutType::grid
               : m_layout == LayoutType::grid ? LayoutType::large
                                              : LayoutType::list;
    const QColor ink = AppTheme::getIconColor(this);
    const QString icon = m_layout == LayoutType::list   ? u"view_list"_s
                         : m_layout == LayoutType::grid ? u"grid_view"_s
                                                        : u"view_agenda"_s;
    m_layoutButton->setIcon(Icons::icon(icon, ink));
    // Cards are built for one layout and the grid puts two in a row, so rows and cards are all
    // made anew.
    rebuildList();
}

void MarketplacePage::_handleFavoriteToggle(const QString& productId) {
    // Ignores further taps while the first request for this product runs.
    if (m_favoriteBusy.contains(productId))
        return;
    spawn(toggleFavorite(productId), u"marketplace favourite"_s);
}

// Takes the id by value: the coroutine keeps its own copy across the waits, where a reference
// could outlive the caller's string.
QCoro::Task<> MarketplacePage::toggleFavorite(QString productId) {
    QPointer self{this};
    const auto at = std::find_if(m_products.cbegin(), m_products.cend(),
                                 [&](const MarketplaceProduct& p) { return p.id == productId; });
    if (at == m_products.cend())
        co_return;
    // A copy, because the iterator is worthless once m_products changes during the waits below.
    const MarketplaceProduct before = *at;
    const bool signedIn = co_await _ensureLoggedIn();
    if (!self || !signedIn)
        co_return;
    // Tested again: the id is marked busy only after sign-in, so two taps could both have passed
    // the first test and waited there.
    if (m_favoriteBusy.contains(productId))
        co_return;
    m_favoriteBusy.insert(productId);
    // There may be no card for this product now; buildCard() applies the busy state when it makes
    // one.
    if (auto* card = findChild<MarketplaceProductCard*>(u"marketplaceProductCard_"_s + productId))
        card->setFavoriteBusy(true);
    MarketplaceService* service = m_context.service;
    try {
        const bool now = co_await service->toggleFavorite(before.id, before.userId, before.title);
        if (!self)
            co_return;
        // Applied by id: the list may have been reloaded or replaced meanwhile.
        for (int i = 0; i < m_products.size(); ++i) {
            if (m_products[i].id != productId)
                continue;
            // Count and state are worked out from the entry as it is now, not from `before`, since
            // a reload may have brought newer numbers.
            m_products[i] = m_products[i].copyWith(
                MarketplaceRules::favoritesAfterToggle(m_products[i].favoritesCount,
                                                       m_products[i].isFavorite(), now),
                now);
            // The grid holds two cards per row, so product 5 is in row 2; in the other layouts
            // index and row are the same.
            m_list->rowsChanged(m_layout == LayoutType::grid ? i / 2 : i);
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        ProductActions::failure(this,
                                ErrorUtils::userFriendlyMessage(e, u"خطأ في تحديث المفضلة"_s));
    }
    // Runs after success and failure, so the product can be tapped again.
    m_favoriteBusy.remove(productId);
    // Looked up afresh, since the row may have been built again with a new card, made while the
    // product was still busy.
    if (auto* card = findChild<MarketplaceProductCard*>(u"marketplaceProductCard_"_s + productId))
        card->setFavoriteBusy(false);
}

// True at once for a signed-in user. Otherwise it shows the sign-in page and waits for it to
// close; with no such page, a short message is shown and the answer is false.
QCoro::Task<bool> MarketplacePage::_ensureLoggedIn() {
    if (m_context.service->currentUserId())
        co_return true;
    if (!m_context.loginPage) {
        showSnackBar(this, u"يجب تسجيل الدخول أولاً"_s, {.durationMs = ProductActions::kSnackMs});
        co_return false;
    }
    QPointer self{this};
    MarketplaceService* service = m_context.service;
    QWidget* login = m_context.loginPage();
    // The wrapped widget is the one to push; the bare page would not keep the root alive.
    if (m_context.keepAlive)
        login = m_context.keepAlive(login);
    const PageResult closed = Navigator::of(this).push(login);
    co_await closed;
    // The page's result is not used: only the service knows whether sign-in succeeded. `self`
    // comes first, so the service is not asked once this page is gone.
    co_return self && service->currentUserId().has_value();
}

QCoro::Task<> MarketplacePage::openWizard() {
    QPointer self{this};
    QWidget* wizard = new CreateProductWizard(m_context);
    if (m_context.keepAlive)
        wizard = m_context.keepAlive(wizard);
    const PageResult closed = Navigator::of(this).push(wizard);
    co_await closed;
    // Reloads however the wizard was closed, even when nothing was added.
    if (self)
        reload();
}

QWidget* MarketplacePage::buildCard(int index) {
    // The cell after the last product stands for the page being fetched.
    if (index >= m_products.size())
        return new ProductSkeleton;
    const MarketplaceProduct& product = m_products[index];
    // The callbacks keep the id, not the reference: the entry can move or vanish when m_products
    // changes, while the card still exists.
    const QString id = product.id;
    QPointer self{this};
    MarketplaceProductCard::Callbacks callbacks;
    callbacks.onTap = [self, id] {
        if (!self)
            return;
        // The details page gets the id alone and not this list's record.
        QWidget* page = new ProductDetailsPage(self->m_context, id);
        if (self->m_context.keepAlive)
            page = self->m_context.keepAlive(page);
        Navigator::of(self).push(page);
    };
    callbacks.onFavorite = [self, id] {
        if (self)
            self->_handleFavoriteToggle(id);
    };
    callbacks.onRefresh = [self] {
        if (self)
            self->reload();
    };
    const QString layout = m_layout == LayoutType::grid    ? u"grid"_s
                           : m_layout == LayoutType::large ? u"large"_s
                                                           : u"list"_s;
    auto* card = new MarketplaceProductCard(m_context, product, layout, callbacks);
    // The busy state lives in the page, so a card built again during a request still shows it.
    card->setFavoriteBusy(m_favoriteBusy.contains(id));
    return card;
}

// Gives the list a new delegate for the current layout. Needed whenever m_products is replaced or
// the layout changes; an appended page goes through resizeList() instead.
void MarketplacePage::rebuildList() {
    // Handed over as a function, so it gives the number at the time it is called: one extra cell
    // while a page is being fetched.
    const auto count = [this] { return int(m_products.size()) + (m_more.isRunning() ? 1 : 0); };
    if (m_layout == LayoutType::grid) {
        m_list->setEstimatedExtent(300);
        m_list->setGridDelegate(
            2, count, [this](int i) { return buildCard(i); }, 12);
    } else {
        m_list->setEstimatedExtent(m_layout == LayoutType::large ? 480 : 560);
        m_list->setSpacing(16);
        m_list->setDelegate(count, [this](int i) { return buildCard(i); });
    }
}

// Takes cell counts and turns them into rows, rounding up for the grid. From 20 to 21 cells the
// grid goes from 10 rows to 11; from 21 to 22 it stays at 11 and only the last row is built again.
void MarketplacePage::resizeList(int oldCells, int newCells) {
    const bool grid = m_layout == LayoutType::grid;
    const int oldRows = grid ? (oldCells + 1) / 2 : oldCells;
    const int newRows = grid ? (newCells + 1) / 2 : newCells;
    // The last row held the placeholder or half a row of cards: built again.
    if (oldRows > 0 && oldRows <= m_list->rowCount())
        m_list->rowsChanged(oldRows - 1);
    // If the fetched page was empty, the placeholder's cell goes: 21 cells back to 20 removes the
    // eleventh grid row.
    if (newRows > oldRows)
        m_list->insertRows(oldRows, newRows - oldRows);
    else if (newRows < oldRows)
        m_list->removeRows(newRows, oldRows - newRows);
}

void MarketplacePage::showProducts() {
    // Loading comes before the empty test, so an emptied list does not show "no products" while an
    // answer is awaited. Callers must set m_loading first.
    if (m_loading) {
        m_home->setCurrentIndex(0);
        return;
    }
    m_home->setCurrentIndex(m_products.isEmpty() ? 1 : 2);
    rebuildList();
}

void MarketplacePage::showCategories() {
    // Takes away the former grid but keeps the placeholders at index 0.
    while (m_categoriesTab->count() > 1) {
        QWidget* old = m_categoriesTab->widget(1);
        m_categoriesTab->removeWidget(old);
        // removeWidget() does not delete the widget. It is freed later from the event loop, so
        // code of the grid still on the call stack can finish.
        old->deleteLater();
    }
    if (m_loading) {
        m_categoriesTab->setCurrentIndex(0);
        return;
    }
    QPointer self{this};
    // Built anew each time from the current categories; the grid has no way to update in place.
    auto* grid = new MarketplaceCategoryGrid(m_categories, [self](const ProductCategory& c) {
        if (self)
            self->selectCategory(c);
    });
    m_categoriesTab->addWidget(grid);
    m_categoriesTab->setCurrentIndex(1);
}

} // namespace halvio
