/*
 * Runs the real-estate screen: a tab bar over a stack whose first page is the browsable list,
 * while the other three are empty holders filled when shown. Chips and the filter sheet write the
 * selected type and purpose, then a load reads the backend, or the cached copy if that fails, into
 * _properties. Search fills the same list from the typed text. Loads and searches take tickets
 * from one counter, so only the newest may change the list. refreshBody then picks skeletons,
 * empty state or cards from the loading flags and the list.
 */
#include "app/real_estate/real_estate_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/offline/network_aware.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/while_shown.h"
#include "app/real_estate/create_property_wizard.h"
#include "app/real_estate/favorite_properties_page.h"
#include "app/real_estate/my_properties_page.h"
#include "app/real_estate/property_card.h"
#include "app/real_estate/property_details_page.h"
#include "app/real_estate/property_skeleton.h"
#include "app/real_estate/real_estate_logging.h"
#include "app/real_estate/real_estate_service.h"
#include "app/real_estate/real_estate_ui.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/spawn.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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

// Prefix only; cacheKey adds the filter, so differently filtered lists are stored apart.
const QString kCacheKey = u"real_estate_properties_cache"_s;

// The values are page indexes in m_body, so _buildAllPropertiesTab must add its three pages in
// this order.
enum BodyState { Skeletons = 0, Empty = 1, Cards = 2 };

QJsonArray cacheValue(const QList<RealEstateProperty>& list) {
    QJsonArray out;
    for (const RealEstateProperty& p : list)
        out.append(p.toJson());
    return out;
}

// The cached list, or none when there is none or any entry is unreadable.
std::optional<QList<RealEstateProperty>> cachedList(const QString& key) {
    const std::optional<QJsonValue> stored = OfflineCacheService::loadJson(key);
    if (!stored || !stored->isArray())
        return std::nullopt;
    QList<RealEstateProperty> out;
    try {
        // One bad entry discards the whole copy, whether it is not an object or fromJson throws,
        // so a partly read list is never shown as if it were complete.
        for (const QJsonValue& v : stored->toArray()) {
            if (!v.isObject())
                return std::nullopt;
            out.append(RealEstateProperty::fromJson(v.toObject()));
        }
    } catch (const std::exception& e) {
        qCDebug(lcRealEstate) << "cached listings unreadable:" << e.what();
        return std::nullopt;
    }
    return out;
}

} // namespace

RealEstatePage::RealEstatePage(RealEstateContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    setObjectName(u"realEstatePage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    // The page's own fill follows a theme switch; the text colours come from the application's.
    AppTheme::onThemeChange(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, AppTheme::isDark(this) ? Qt::black : Qt::white);
        setPalette(pal);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(real_estate_ui::heading(u"العقارات"_s, this, 20), 0, Qt::AlignHCenter);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"realEstateTabs"_s);
    m_tabs->setExpanding(true);
    const QList<QPair<QString, QString>> tabs{{u"كل العقارات"_s, u"apartment"_s},
                                              {u"عقاراتي"_s, u"home_work"_s},
                                              {u"المفضلة"_s, u"favorite_border"_s},
                                              {u"إضافة عقار"_s, u"add_home"_s}};
    for (const auto& [label, icon] : tabs)
        m_tabs->addTab(label);
    // Drawn in the theme's icon colour, again after every switch.
    AppTheme::onThemeChange(m_tabs, [this, tabs] {
        for (int i = 0; i < tabs.size(); ++i)
            m_tabs->setTabIcon(i, Icons::icon(tabs[i].second, ThemeData::of(this).colors.icon));
    });
    column->addWidget(new TabStrip(m_tabs, this));
    m_tabPages = new QStackedWidget(this);
    m_tabPages->setObjectName(u"realEstateTabPages"_s);
    auto* all = new NetworkAware([this] { return _buildAllPropertiesTab(); }, skeletonList(nullptr),
                                 m_tabPages);
    all->setObjectName(u"realEstateAllTab"_s);
    m_tabPages->addWidget(all);
    // A holder's index in the stack equals its tab number, which lets buildTabPage find it with
    // widget(tab). The holders stay; only the pages inside them come and go.
    for (int i = 1; i < 4; ++i) {
        auto* holder = new QWidget(m_tabPages);
        holder->setObjectName(u"realEstateTabHolder"_s + QString::number(i));
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        m_tabPages->addWidget(holder);
    }
    column->addWidget(m_tabPages, 1);
    // Connected only now because QTabBar already emits currentChanged when its first tab is added,
    // and buildTabPage needs m_tabPages to exist.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { buildTabPage(tab); });
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (currentTab() == AllTab)
            spawn(_loadProperties(), u"listings"_s);
    });
    // The first load may start before the list tab has been built. refreshBody does nothing until
    // m_body exists, and the tab builder calls it again at its end to catch up with the state by
    // then.
    spawn(_loadProperties(), u"listings"_s);
}

RealEstatePage::~RealEstatePage() = default;

// The order fixes the chips' object names and their places in m_chips; refreshChips pairs chip i
// with entry i of this list.
QList<RealEstatePage::QuickFilter> RealEstatePage::quickFilters() {
    return {{u"الكل"_s, std::nullopt, std::nullopt},
            {u"شقق"_s, PropertyType::apartment, std::nullopt},
            {u"منازل"_s, PropertyType::house, std::nullopt},
            {u"أراضي"_s, PropertyType::land, std::nullopt},
            {u"للبيع"_s, std::nullopt, PropertyPurpose::sale},
            {u"للإيجار"_s, std::nullopt, PropertyPurpose::rent}};
}

// Both separators stay even when a part is unset, so a type alone and a purpose alone cannot give
// the same shape of key. With no filter the key is "real_estate_properties_cache::".
QString RealEstatePage::cacheKey(std::optional<PropertyType> type,
                                 std::optional<PropertyPurpose> purpose) {
    return kCacheKey + u':' + (type ? toString(*type) : QString()) + u':' +
           (purpose ? toString(*purpose) : QString());
}

int RealEstatePage::currentTab() const {
    return m_tabs->currentIndex();
}

// Null while the list tab is shown, since buildTabPage hosts no page there.
QWidget* RealEstatePage::currentTabPage() const {
    return m_hostedPage;
}

// Works through the tab bar's currentChanged signal, which leads to buildTabPage. Asking for the
// tab already shown emits nothing, so its page is kept as it is.
void RealEstatePage::showTab(int tab) {
    m_tabs->setCurrentIndex(tab);
}

// The old page is removed with deleteLater because the switch can come from that page's own
// signal: the wizard's published leads through showTab back to here, and deleting at once would
// destroy the sender while it is still emitting.
void RealEstatePage::buildTabPage(int tab) {
    // A tab left keeps nothing: its page goes and is built again when shown.
    if (m_hostedPage)
        m_hostedPage->deleteLater();
    m_hostedPage = nullptr;
    m_tabPages->setCurrentIndex(tab);
    if (tab == AllTab)
        return;
    QWidget* holder = m_tabPages->widget(tab);
    QWidget* page = nullptr;
    if (tab == MineTab) {
        page = new MyPropertiesPage(m_context, holder);
    } else if (tab == FavoritesTab) {
        auto* favourites = new FavoritePropertiesPage(m_context, holder);
        connect(favourites, &FavoritePropertiesPage::browseRequested, this,
                [this] { showTab(AllTab); });
        page = favourites;
    } else {
        auto* wizard =
            new CreatePropertyWizard(m_context, CreatePropertyWizard::Placement::InTab, holder);
        // In its tab the wizard closes no screen: the user's listings show the new one.
        connect(wizard, &CreatePropertyWizard::published, this, [this] { showTab(MineTab); });
        page = wizard;
    }
    holder->layout()->addWidget(page);
    m_hostedPage = page;
}

QWidget* RealEstatePage::skeletonList(QWidget* parent) const {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(u"realEstateSkeletons"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 8, 16, 8);
    for (int i = 0; i < 8; ++i)
        column->addWidget(new PropertySkeleton(inner));
    column->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

// Builds the list tab anew from the page's own state, so it can run again: the search text, the
// filter and the listings live in the page rather than in these widgets. It replaces m_search,
// m_chips, m_body and m_list, and the pointers then refer to the newest tab.
QWidget* RealEstatePage::_buildAllPropertiesTab() {
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 8, 0, 0);
    const ThemeData& theme = ThemeData::of(this);

    auto* panel = new QHBoxLayout;
    panel->setContentsMargins(16, 0, 16, 0);
    m_search = new QLineEdit(tab);
    m_search->setObjectName(u"realEstateSearch"_s);
    m_search->setPlaceholderText(u"ابحث عن عقار..."_s);
    m_search->addAction(Icons::icon(u"search"_s, theme.colors.hint), QLineEdit::LeadingPosition);
    // Restores what was typed before a rebuild; set before the connection below, so it does not
    // come back as an edit.
    m_search->setText(_searchText);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) { _searchText = t; });
    connect(m_search, &QLineEdit::returnPressed, this,
            [this] { spawn(_searchProperties(), u"listing search"_s); });
    panel->addWidget(m_search, 1);
    auto* filters = new QToolButton(tab);
    filters->setObjectName(u"realEstateFilterButton"_s);
    filters->setToolTip(u"تصفية العقارات"_s);
    filters->setIcon(Icons::icon(u"tune"_s, theme.colors.icon));
    connect(filters, &QToolButton::clicked, this, &RealEstatePage::_showFilters);
    panel->addWidget(filters);
    auto* refresh = new QToolButton(tab);
    refresh->setObjectName(u"realEstateRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setIcon(Icons::icon(u"refresh"_s, theme.colors.icon));
    connect(refresh, &QToolButton::clicked, this,
            [this] { spawn(_loadProperties(), u"listings"_s); });
    panel->addWidget(refresh);
    column->addLayout(panel);

    auto* chipsRow = new QWidget(tab);
    auto* chips = new QHBoxLayout(chipsRow);
    chips->setContentsMargins(16, 4, 16, 4);
    m_chips.clear();
    const QList<QuickFilter> quick = quickFilters();
    for (int i = 0; i < quick.size(); ++i) {
        auto* chip = real_estate_ui::chip(
            quick[i].label, u"realEstateQuickFilter"_s + QString::number(i), chipsRow);
        const QuickFilter f = quick[i];
        // A quick filter replaces both parts of the selection and loads at once. Choosing a type
        // here therefore drops a purpose chosen earlier, unlike the chips in the sheet, which
        // change one part and leave the other.
        connect(chip, &QPushButton::clicked, this, [this, f] {
            selectFilter(f.type, f.purpose);
            spawn(_loadProperties(), u"listings"_s);
        });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch();
    column->addWidget(new SidewaysStrip(chipsRow, tab));

    m_body = new QStackedWidget(tab);
    m_body->setObjectName(u"realEstateBody"_s);
    m_body->addWidget(skeletonList(m_body));
    m_body->addWidget(_buildEmptyState(m_body));
    m_list = new LazyList(LazyList::Mode::Vertical, m_body);
    m_list->setObjectName(u"realEstateList"_s);
    m_list->setSpacing(16);
    m_list->setEstimatedExtent(420);
    // Cards are made on request from the current _properties. The handlers capture copies of the
    // listing or its id, not the index, because a new load can replace the list while a card still
    // exists.
    m_list->setDelegate([this] { return int(_properties.size()); },
                        [this](int index) -> QWidget* {
                            const RealEstateProperty listing = _properties.value(index);
                            auto* card = new PropertyCard(listing, true);
                            connect(card, &PropertyCard::tapped, this,
                                    [this, listing] { _openPropertyDetails(listing); });
                            const QString id = listing.id;
                            connect(card, &PropertyCard::favoriteTapped, this, [this, id] {
                                spawn(_toggleFavorite(id), u"listing favourite"_s);
                            });
                            return card;
                        });
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);
    refreshChips();
    refreshBody();
    return tab;
}

QWidget* RealEstatePage::_buildEmptyState(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"realEstateEmpty"_s);
    auto* column = new QVBoxLayout(box);
    column->addStretch();
    auto* icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(u"home"_s, Qt::gray, 80));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = real_estate_ui::heading(u"لا توجد عقارات"_s, box, 18);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = new QLabel(u"قم بإضافة عقار جديد للعرض هنا"_s, box);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    auto* add = new QPushButton(Icons::icon(u"add"_s), u"إضافة عقار جديد"_s, box);
    add->setObjectName(u"realEstateEmptyAdd"_s);
    connect(add, &QPushButton::clicked, this, [this] { showTab(AddTab); });
    column->addWidget(add, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// Changes the selection and the chips only. The caller starts the load, which lets the sheet's
// chips be tried without a request for each click.
void RealEstatePage::selectFilter(std::optional<PropertyType> type,
                                  std::optional<PropertyPurpose> purpose) {
    _selectedType = type;
    _selectedPurpose = purpose;
    refreshChips();
}

// Brings both sets of chips in line with the selection. setChecked does not emit clicked, so this
// starts no load and does not call back into selectFilter.
void RealEstatePage::refreshChips() {
    const QList<QuickFilter> quick = quickFilters();
    // A quick chip is checked only if both parts match. With no filter that is the first chip;
    // with a type and a purpose both set no chip matches, since no quick filter has both.
    for (int i = 0; i < m_chips.size() && i < quick.size(); ++i)
        if (m_chips[i])
            m_chips[i]->setChecked(quick[i].type == _selectedType &&
                                   quick[i].purpose == _selectedPurpose);
    const QList<PropertyType> types = allPropertyTypes();
    const QList<PropertyPurpose> purposes = allPropertyPurposes();
    // The sheet's chips lie in one list, types first and purposes after them. With n types, chip n
    // stands for purposes[0] and chip n + 1 for purposes[1]; a null entry is skipped but keeps its
    // position.
    for (int i = 0; i < m_sheetChips.size(); ++i) {
        if (!m_sheetChips[i])
            continue;
        if (i < types.size())
            m_sheetChips[i]->setChecked(_selectedType == types[i]);
        else
            m_sheetChips[i]->setChecked(_selectedPurpose == purposes[i - types.size()]);
    }
}

// The flags win over the list: while a load or search runs, skeletons cover even listings already
// held. Otherwise an empty list shows the empty state, and a filled one resets the lazy list
// first, so that cards are made from the new contents.
void RealEstatePage::refreshBody() {
    if (!m_body)
        return;
    if (_loading || _searching) {
        m_body->setCurrentIndex(Skeletons);
        return;
    }
    if (_properties.isEmpty()) {
        m_body->setCurrentIndex(Empty);
        return;
    }
    m_list->reset();
    m_body->setCurrentIndex(Cards);
}

// Loads the listings of the current filter. Taking a ticket outdates any load or search still
// running, and clearing _searching is needed because an outdated search returns without touching
// the flags.
QCoro::Task<> RealEstatePage::_loadProperties() {
    QPointer self{this};
    const Generation::Ticket ticket = m_loads.next();
    _loading = true;
    _searching = false;
    refreshBody();
    if (m_context.playRefreshSound)
        m_context.playRefreshSound();
    RealEstateService* service = m_context.service;
    // Copied before the wait, since the user may choose another filter meanwhile. The request and
    // the cache key then still belong together.
    const std::optional<PropertyType> type = _selectedType;
    const std::optional<PropertyPurpose> purpose = _selectedPurpose;
    const QString key = cacheKey(type, purpose);
    using Answer = std::optional<QList<RealEstateProperty>>;
    // The retries call it after waits of their own, maybe after the page is gone.
    std::function<QCoro::Task<Answer>()> call =
        whileShown<Answer>(this, [service, type, purpose]() -> QCoro::Task<Answer> {
            QList<RealEstateProperty> rows =
                co_await service->getProperties(RealEstateService::kDefaultLimit, type, purpose);
            co_return Answer(std::move(rows));
        });
    // No value means the load failed or was offline; an empty list inside it means the backend
    // answered that there are no listings. The two are treated differently below.
    Answer answer;
    if (m_context.useSafeCalls) {
        answer = co_await OfflineService::instance().safeApiCall<Answer>(call, Answer(), 2);
    } else {
        try {
            answer = co_await call();
        } catch (const std::exception& e) {
            qCDebug(lcRealEstate) << "RealEstatePage._loadProperties error: "
                                  << ErrorUtils::errorText(e);
        }
    }
    // The page is tested first, as the members may be gone after the wait. An outdated load leaves
    // list, flags and cache alone, because the newer one now owns them.
    if (!self || !ticket.isCurrent())
        co_return;
    if (answer) {
        _properties = *answer;
        // An empty answer is shown but not stored. A failure to store is only logged, and the
        // fresh listings are still shown.
        if (!answer->isEmpty()) {
            try {
                OfflineCacheService::saveJson(key, QJsonValue(cacheValue(*answer)));
            } catch (const std::exception& e) {
                qCDebug(lcRealEstate) << "listings not cached:" << e.what();
            }
        }
    } else {
        // Only a failed or offline load falls back to the copy of this filter.
        _properties = cachedList(key).value_or(QList<RealEstateProperty>());
    }
    _loading = false;
    refreshBody();
    Q_EMIT listingsShown();
}

// Searches by text alone; the selected type and purpose are not passed on. Blank text falls back
// to the filtered load. Results are not cached, and after a failure the previous listings return
// with a message.
QCoro::Task<> RealEstatePage::_searchProperties() {
    QPointer self{this};
    const QString text = _searchText.trimmed();
    if (text.isEmpty()) {
        co_await _loadProperties();
        co_return;
    }
    const Generation::Ticket ticket = m_loads.next();
    _searching = true;
    // Needed when a search overtakes a load: the load's ticket is then outdated, so it returns
    // without clearing _loading, and the skeletons would stay after the search has finished.
    _loading = false;
    refreshBody();
    RealEstateService* service = m_context.service;
    try {
        const QList<RealEstateProperty> found = co_await service->searchProperties(text);
        if (!self || !ticket.isCurrent())
            co_return;
        _properties = found;
    } catch (const std::exception& e) {
        // Failures of an outdated search are dropped too, so no message appears about a text the
        // user has already replaced.
        if (!self || !ticket.isCurrent())
            co_return;
        real_estate_ui::info(this, ErrorUtils::userFriendlyMessage(e, u"فشل في البحث"_s));
    }
    _searching = false;
    refreshBody();
    Q_EMIT listingsShown();
}

// Waits for the service before changing anything on screen, so a failure needs no undoing. The id
// is taken by value because the coroutine still uses it after the wait.
QCoro::Task<> RealEstatePage::_toggleFavorite(QString id) {
    QPointer self{this};
    RealEstateService* service = m_context.service;
    bool stored = false;
    try {
        stored = co_await service->toggleFavorite(id);
        if (!self)
            co_return;
    } catch (const std::exception& e) {
        if (self)
            real_estate_ui::info(this,
                                 ErrorUtils::userFriendlyMessage(e, u"فشل في تحديث المفضلة"_s));
        co_return;
    }
    // The stored state answers for the listing: its card changes, the list is not read again.
    for (int i = 0; i < _properties.size(); ++i) {
        // Searches by id, as the list may have been replaced or reordered during the wait. Rows
        // already in the stored state are not redrawn.
        if (_properties[i].id != id || _properties[i].isFavorite == stored)
            continue;
        _properties[i].isFavorite = stored;
        m_list->rowsChanged(i);
    }
}

void RealEstatePage::_openPropertyDetails(const RealEstateProperty& listing) {
    spawn(showDetails(listing), u"listing details"_s);
}

// Reloads after the details page closes, whatever was done there, so changes made on it show up in
// the list. The reload uses the current filter, so search results give way to the filtered
// listings.
QCoro::Task<> RealEstatePage::showDetails(RealEstateProperty listing) {
    QPointer self{this};
    const PageResult shown = Navigator::of(this).push(new PropertyDetailsPage(m_context, listing));
    co_await shown;
    if (!self)
        co_return;
    co_await _loadProperties();
}

void RealEstatePage::_showFilters() {
    BottomSheetOptions options;
    options.cornerRadius = 20;
    const PageResult result = showBottomSheet(this, _buildFiltersSheet(), options);
    // Chips in the sheet have already written the selection, so "apply" only has to load. "clear"
    // empties it first and then loads; any other answer loads nothing.
    result.then(this, [this](const QVariant& answer) {
        const QString what = answer.toString();
        if (what == u"clear"_s)
            selectFilter(std::nullopt, std::nullopt);
        if (what == u"apply"_s || what == u"clear"_s)
            spawn(_loadProperties(), u"listings"_s);
    });
}

QWidget* RealEstatePage::_buildFiltersSheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName(u"realEstateFilterSheet"_s);
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    auto* top = new QHBoxLayout;
    top->addWidget(real_estate_ui::heading(u"تصفية العقارات"_s, sheet, 18), 1);
    auto* clear = new QPushButton(u"مسح الكل"_s, sheet);
    clear->setObjectName(u"realEstateFilterClear"_s);
    clear->setFlat(true);
    connect(clear, &QPushButton::clicked, sheet, [sheet] { closeSheet(sheet, u"clear"_s); });
    top->addWidget(clear);
    column->addLayout(top);
    // Drops the chips of an earlier sheet before new ones are added; leftovers would shift the
    // positions that refreshChips counts on.
    m_sheetChips.clear();
    auto addRow = [&](const QString& title) {
        column->addWidget(real_estate_ui::heading(title, sheet, 14));
        auto* row = new QHBoxLayout;
        column->addLayout(row);
        return row;
    };
    // Chips wrap by rows of four.
    QHBoxLayout* row = addRow(u"نوع العقار:"_s);
    const QList<PropertyType> types = allPropertyTypes();
    for (int i = 0; i < types.size(); ++i) {
        // Chips 0 to 3 fill the first row, chip 4 opens the second and chip 8 a third. The test
        // for i > 0 prevents an empty row before the first chip. Stretch at the end of a full row
        // keeps its chips together at the start side.
        if (i > 0 && i % 4 == 0) {
            row->addStretch();
            row = new QHBoxLayout;
            column->addLayout(row);
        }
        const PropertyType t = types[i];
        auto* chip =
            real_estate_ui::chip(entryOf(t).arabic, u"realEstateSheetType_"_s + toString(t), sheet);
        // Clicking the chosen type again removes it. The purpose is passed through unchanged
        // because selectFilter always sets both parts.
        connect(chip, &QPushButton::clicked, this, [this, t] {
            selectFilter(_selectedType == t ? std::nullopt : std::optional(t), _selectedPurpose);
        });
        row->addWidget(chip);
        m_sheetChips.append(chip);
    }
    row->addStretch();
    row = addRow(u"الغرض:"_s);
    // Must follow the types, so that the chips are appended in the order refreshChips expects.
    for (const PropertyPurpose p : allPropertyPurposes()) {
        auto* chip = real_estate_ui::chip(entryOf(p).arabic,
                                          u"realEstateSheetPurpose_"_s + toString(p), sheet);
        connect(chip, &QPushButton::clicked, this, [this, p] {
            selectFilter(_selectedType, _selectedPurpose == p ? std::nullopt : std::optional(p));
        });
        row->addWidget(chip);
        m_sheetChips.append(chip);
    }
    row->addStretch();
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, sheet);
    cancel->setObjectName(u"realEstateFilterCancel"_s);
    connect(cancel, &QPushButton::clicked, sheet, [sheet] { closeSheet(sheet); });
    auto* apply = new QPushButton(u"تطبيق"_s, sheet);
    apply->setObjectName(u"realEstateFilterApply"_s);
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, sheet, [sheet] { closeSheet(sheet, u"apply"_s); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(apply, 1);
    column->addLayout(buttons);
    // The chips are new and show no choice yet; this marks the ones that match the current
    // selection before the sheet opens.
    refreshChips();
    return sheet;
}

} // namespace halvio
