/*
 * Builds the hub page of spaces: four tabs over scrolling lists, a search field with category
 * chips, and buttons that reload or create. _loadData fetches the own, suggested and followed
 * lists one after another, passes each through withCache, and showTabs then redraws the current
 * tab from them. A search runs beside this: _searchSpaces switches to a fifth page and showResults
 * fills it, while _isSearching keeps showTabs off the tab pages. Coroutines and card callbacks
 * hold a QPointer to the page and check it before they touch members, because the page can be gone
 * by the time they run.
 */
#include "app/spaces/my_spaces_page.h"

#include "app/core/app_theme.h"
#include "app/offline/offline_cache_service.h"
#include "app/sound/sound_service.h"
#include "app/spaces/create_space_wizard.h"
#include "app/spaces/space_card.h"
#include "app/spaces/space_details_page.h"
#include "app/spaces/space_followers_page.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_skeleton.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "app/spaces/suggested_spaces_card.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// withCache both reads and writes under these keys, so the three must stay distinct. Changing one
// leaves the list stored under the old name unread.
const QString MySpacesPage::kMySpacesKey = u"my_spaces_cache"_s;
const QString MySpacesPage::kSuggestedKey = u"suggested_spaces_cache"_s;
const QString MySpacesPage::kFollowedKey = u"followed_spaces_cache"_s;

namespace {

// Makes a frameless scroll area and returns the layout that rows go into. The area itself comes
// back through out, since the caller needs both: the area for the page stack and the layout for
// its rows.
QVBoxLayout* scrollList(QWidget* parent, QScrollArea** out) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(12, 8, 12, 8);
    list->setSpacing(10);
    // The body already has its layout here, which QScrollArea requires before setWidget().
    scroll->setWidget(body);
    *out = scroll;
    return list;
}

// Empties a list before it is redrawn. takeAt() hands the item over to the caller, so it is
// deleted here, and that covers the stretch at the end, which holds no widget.
void clearLayout(QVBoxLayout* list) {
    while (QLayoutItem* item = list->takeAt(0)) {
        // The widget goes by deleteLater() because a redraw can begin inside a handler of one of
        // these very widgets: a card's follow change starts _loadData, which calls showTabs before
        // its first wait.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
}

// A section of the explore page: the icon on a small red-tinted square, then the bold title.
QWidget* sectionHeader(const QString& title, const QString& icon) {
    // The header has no parent yet; the layout it is added to gives it one, and with it an owner.
    auto* header = new QWidget;
    header->setObjectName(u"spacesSection"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 4);
    const QColor red(0xE5, 0x39, 0x35);
    auto* mark = new QLabel(header);
    mark->setFixedSize(30, 30);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(Icons::pixmap(icon, red, 18));
    QColor tint = red;
    tint.setAlphaF(0.12);
    mark->setStyleSheet(u"QLabel{background:%1;border-radius:8px;}"_s.arg(AppTheme::css(tint)));
    row->addWidget(mark);
    row->addWidget(SpaceUi::label(title, header, true), 1);
    return header;
}

} // namespace

// Builds the page from top to bottom, then draws it and starts the first load. The tab bar's
// signal is connected only after the pages exist: adding the first tab already changes the current
// index, and showTabs would then use m_pages and m_lists before they are made.
MySpacesPage::MySpacesPage(SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_api(services.api->ownedBy(this)) {
    setObjectName(u"mySpacesPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 16, 0);
    auto* title = SpaceUi::label(u"المساحات"_s, this, true);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    title->setFont(f);
    bar->addWidget(title, 1);
    // The desktop's pull-to-refresh: a button and F5, besides pulling a list past its top.
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(u"spacesRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setAutoRaise(true);
    AppTheme::onThemeChange(refresh, [refresh] {
        refresh->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(refresh), 22));
    });
    connect(refresh, &QToolButton::clicked, this, [this] { refreshTabs(); });
    bar->addWidget(refresh);
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // The key works only while the focus is in this page or one of its children, so it does not
    // take the shortcut from the rest of the window.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [this] { refreshTabs(); });
    auto* create = SpaceUi::button(u"إنشاء"_s, u"add"_s, u"spacesCreate"_s, false, this);
    connect(create, &QPushButton::clicked, this, [this] { _createNewSpace(); });
    bar->addWidget(create);
    root->addLayout(bar);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"spacesTabs"_s);
    m_tabs->setExpanding(true);
    for (const QString& t : {u"مساحاتي"_s, u"المقترحة"_s, u"المتابعة"_s, u"استكشاف"_s})
        m_tabs->addTab(t);
    root->addWidget(m_tabs);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 6, 12, 6);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"spacesSearch"_s);
    m_search->setPlaceholderText(u"ابحث عن مساحة..."_s);
    m_search->setClearButtonEnabled(true);
    searchRow->addWidget(m_search, 1);
    root->addLayout(searchRow);
    // The category chips of a search: "all" first, then every category in its order.
    auto* chipRow = new QWidget(this);
    auto* chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(12, 2, 12, 6);
    chipLayout->setSpacing(6);
    const auto addChip = [&](const QString& label, std::optional<SpaceCategory> category) {
        auto* chip = new QPushButton(label, chipRow);
        chip->setObjectName(u"spacesCategoryChip"_s);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        m_chips.append(chip);
        chipLayout->addWidget(chip);
        connect(chip, &QPushButton::clicked, this, [this, category] {
            // The chosen category again, or "all": every category.
            const bool again = category && _selectedCategory == category;
            _selectedCategory = again ? std::nullopt : category;
            // A checkable button has already flipped its own state when clicked arrives, so the
            // marks are set again from _selectedCategory. Without this, two chips could look
            // chosen at once.
            markCategory();
            spawn(_searchSpaces(m_search->text()), u"space search"_s);
        });
    };
    addChip(u"الكل"_s, std::nullopt);
    for (SpaceCategory c : SpaceEnums::categories())
        addChip(SpaceEnums::label(c), c);
    chipLayout->addStretch(1);
    auto* chips = new SidewaysStrip(chipRow, this);
    chips->setObjectName(u"spacesCategory"_s);
    chips->hide();
    m_category = chips;
    root->addWidget(chips);
    markCategory();
    // Each edit starts a search without a delay; _searchSpaces drops the answers that a later edit
    // has overtaken. Emptying the field also arrives here and ends the search.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& t) { spawn(_searchSpaces(t), u"space search"_s); });

    m_pages = new QStackedWidget(this);
    // Page index, tab index and position in m_lists are the same number, 0 to 3, which showTabs
    // relies on. The results page is added after the loop and so gets index 4.
    for (int i = 0; i < 4; ++i) {
        QScrollArea* page = nullptr;
        m_lists.append(scrollList(m_pages, &page));
        m_pages->addWidget(page);
        // A pull counts only when the list stands at its very top and its tab allows a reload;
        // otherwise the gesture stays an ordinary scroll.
        new PullToRefresh(
            page,
            [this, page, i] { return isRefreshable(i) && page->verticalScrollBar()->value() <= 0; },
            [this] { refreshTabs(); });
    }
    QScrollArea* results = nullptr;
    m_results = scrollList(m_pages, &results);
    m_pages->addWidget(results);
    root->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { showTabs(); });

    auto* fab = SpaceUi::button(u"مساحة جديدة"_s, u"add_circle"_s, u"spacesNewSpace"_s, true, this);
    connect(fab, &QPushButton::clicked, this, [this] { _createNewSpace(); });
    // This row lies outside the page stack, so the button stays in place on each tab and during a
    // search.
    auto* fabRow = new QHBoxLayout;
    fabRow->setContentsMargins(16, 4, 16, 12);
    fabRow->addStretch(1);
    fabRow->addWidget(fab);
    root->addLayout(fabRow);
    showTabs();
    spawn(_loadData(), u"spaces hub"_s);
}

MySpacesPage::~MySpacesPage() = default;

// A filled list is stored and returned as it came. An empty one leaves the cache as it is and is
// replaced by what the cache holds: with three stored rows and an empty answer, the three rows are
// returned. A missing entry or one that is not an array gives an empty list.
QList<Space> MySpacesPage::withCache(const QList<Space>& loaded, const QString& key) {
    if (!loaded.isEmpty()) {
        QJsonArray rows;
        for (const Space& s : loaded)
            rows.append(s.toJson());
        OfflineCacheService::saveJson(key, QJsonValue(rows));
        return loaded;
    }
    const std::optional<QJsonValue> cached = OfflineCacheService::loadJson(key);
    if (!cached || !cached->isArray())
        return {};
    QList<Space> out;
    try {
        for (const QJsonValue& v : cached->toArray())
            out.append(Space::fromJson(v.toObject()));
    } catch (const std::exception&) {
        // Space::fromJson throws on a value of the wrong kind. One such row discards the whole
        // cached list, including the rows already read.
        return {};
    }
    return out;
}

void MySpacesPage::refreshTabs() {
    spawn(_loadData(), u"spaces hub refresh"_s);
}

// Chip 0 is "all" and is checked when no category is chosen. Chip i stands for category i - 1, so
// with the third category chosen (index 2) chip 3 is checked. The chips must therefore be added in
// the order of SpaceEnums::categories().
void MySpacesPage::markCategory() {
    const QList<SpaceCategory> order = SpaceEnums::categories();
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(i == 0
                                   ? !_selectedCategory
                                   : _selectedCategory && order.value(i - 1) == *_selectedCategory);
}

bool MySpacesPage::isRefreshable(int tab) const {
    // The own and followed lists refresh only when they hold cards; their empty states do not.
    if (tab == 0)
        return !_isLoading && !_mySpaces.isEmpty();
    if (tab == 2)
        return !_isLoading && !_followedSpaces.isEmpty();
    // The suggested and explore tabs carry no such condition; the text of the empty suggested tab
    // itself tells the user to pull.
    return true;
}

std::optional<SpaceCategory> MySpacesPage::selectedCategory() const {
    return _selectedCategory;
}

// Reloads the three lists. The flag is set and the tab redrawn before the first wait, so the list
// tabs show skeletons meanwhile. The page may be destroyed during any of the waits, hence the
// check of self after each one.
QCoro::Task<> MySpacesPage::_loadData() {
    QPointer self{this};
    _isLoading = true;
    showTabs();
    SoundService::instance().playRefreshSound();
    const QList<Space> mine = co_await m_api->getUserSpaces();
    if (!self)
        co_return;
    const QList<Space> suggested = co_await m_api->getSuggestedSpaces();
    if (!self)
        co_return;
    const QList<Space> followed = co_await m_api->getFollowedSpaces();
    if (!self)
        co_return;
    // The lists are replaced together, after the last answer, so a tab never shows some lists from
    // this load beside others from the one before.
    _mySpaces = withCache(mine, kMySpacesKey);
    _suggestedSpaces = withCache(suggested, kSuggestedKey);
    _followedSpaces = withCache(followed, kFollowedKey);
    _isLoading = false;
    showTabs();
}

// Redraws one list as skeletons, as the empty view or as cards. The caller hands over empty, which
// is either placed in the layout or deleted, so it must be a fresh widget for each call and must
// not be used afterwards.
void MySpacesPage::fill(QVBoxLayout* into, const QList<Space>& spaces, bool mine, bool loading,
                        QWidget* empty) {
    clearLayout(into);
    if (loading) {
        for (int i = 0; i < 6; ++i)
            into->addWidget(new SpaceSkeleton);
        delete empty;
    } else if (spaces.isEmpty()) {
        into->addWidget(empty);
    } else {
        delete empty;
        QPointer self{this};
        for (const Space& s : spaces) {
            SpaceCard::Options options;
            options.isMySpace = mine;
            options.onTap = [self](const Space& space) {
                if (self)
                    self->_openSpaceDetails(space);
            };
            // Own spaces open their followers from the card; other spaces reload the hub when
            // their follow state changes, since that can alter the followed list.
            if (mine)
                options.onManageFollowers = [self](const Space& space) {
                    if (self)
                        Navigator::of(self).push(new SpaceFollowersPage(space, self->m_services));
                };
            else
                options.onFollowChanged = [self] {
                    if (self)
                        spawn(self->_loadData(), u"spaces hub"_s);
                };
            into->addWidget(new SpaceCard(s, m_services, options));
        }
    }
    into->addStretch(1);
}

// Redraws only the current tab from the members; the others are drawn when they are selected.
// During a search it just keeps the results page in front, so a load that ends then shows up once
// the search is cleared.
void MySpacesPage::showTabs() {
    if (_isSearching) {
        m_pages->setCurrentIndex(4);
        return;
    }
    const int tab = m_tabs->currentIndex();
    m_pages->setCurrentIndex(tab);
    QPointer self{this};
    const auto open = [self](const Space& space) {
        if (self)
            self->_openSpaceDetails(space);
    };
    if (tab == 0) {
        auto* empty = SpaceUi::emptyState(u"dashboard"_s, u"لم تقم بإنشاء أي مساحة بعد"_s,
                                          u"أنشئ مساحتك الأولى وابدأ بمشاركة المحتوى"_s);
        auto* create =
            SpaceUi::button(u"إنشاء مساحة جديدة"_s, u"add"_s, u"spacesCreateFirst"_s, true, empty);
        connect(create, &QPushButton::clicked, this, [this] { _createNewSpace(); });
        empty->layout()->addWidget(create);
        fill(m_lists[0], _mySpaces, true, _isLoading, empty);
    } else if (tab == 1) {
        auto* empty = new QWidget;
        auto* column = new QVBoxLayout(empty);
        column->addWidget(new SuggestedSpacesCard(m_services, {}, open));
        column->addWidget(
            SpaceUi::label(u"لا توجد مساحات مقترحة حالياً، اسحب للتحديث"_s, empty, false, true));
        fill(m_lists[1], _suggestedSpaces, false, _isLoading, empty);
    } else if (tab == 2) {
        fill(m_lists[2], _followedSpaces, false, _isLoading,
             SpaceUi::emptyState(u"favorite_border"_s, u"لا تتابع أي مساحة بعد"_s, QString()));
    } else {
        // The explore tab is built here and not by fill, because it mixes several sections. Both
        // of its lists come from _suggestedSpaces: with four spaces, the strip shows all four and
        // the list below repeats the first three.
        QVBoxLayout* list = m_lists[3];
        clearLayout(list);
        list->addWidget(new SuggestedSpacesCard(
            m_services, [] {}, open));
        const auto card = [this, self, open](const Space& s, bool horizontal) {
            SpaceCard::Options options;
            options.isHorizontal = horizontal;
            options.onTap = open;
            options.onFollowChanged = [self] {
                if (self)
                    spawn(self->_loadData(), u"spaces hub"_s);
            };
            return new SpaceCard(s, m_services, options);
        };
        list->addWidget(sectionHeader(u"المساحات الجديدة"_s, u"new_releases"_s));
        if (_suggestedSpaces.isEmpty()) {
            list->addWidget(SpaceUi::label(u"لا توجد مساحات جديدة حالياً"_s, this, false, true));
        } else {
            auto* strip = new QScrollArea;
            strip->setObjectName(u"spacesNewStrip"_s);
            strip->setFrameShape(QFrame::NoFrame);
            strip->setWidgetResizable(true);
            strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            strip->setFixedHeight(220);
            auto* row = new QWidget(strip);
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(10);
            for (const Space& s : _suggestedSpaces.mid(0, 5)) {
                SpaceCard* c = card(s, true);
                // The fixed width makes the row scroll and not squeeze its cards: five cards need
                // at least 5 * 300 + 4 * 10 = 1540 pixels.
                c->setFixedWidth(300);
                rowLayout->addWidget(c);
            }
            rowLayout->addStretch(1);
            strip->setWidget(row);
            list->addWidget(strip);
        }
        list->addWidget(sectionHeader(u"المساحات الشائعة"_s, u"trending_up"_s));
        for (const Space& s : _suggestedSpaces.mid(0, 3))
            list->addWidget(card(s, false));
        list->addStretch(1);
    }
}

// Runs one search, or ends searching when the text is empty. The text is taken by value because
// the coroutine goes on after the caller's string may be gone.
QCoro::Task<> MySpacesPage::_searchSpaces(QString text) {
    QPointer self{this};
    // The ticket is drawn before the test for empty text, so clearing the field also outdates a
    // search still under way, and its late answer cannot fill the results.
    const Generation::Ticket ticket = m_searches.next();
    if (text.isEmpty()) {
        _isSearching = false;
        _searchResults.clear();
        m_category->hide();
        showTabs();
        co_return;
    }
    _isSearching = true;
    m_category->show();
    showTabs();
    const std::optional<SpaceCategory> category = _selectedCategory;
    const QList<Space> found = co_await m_api->searchSpaces(text, category);
    // Only the newest search's answer is shown.
    if (!self || !ticket.isCurrent())
        co_return;
    _searchResults = found;
    showResults();
}

// Search results never show skeletons and are not treated as own spaces, even where the user owns
// one.
void MySpacesPage::showResults() {
    fill(m_results, _searchResults, false, false,
         SpaceUi::emptyState(u"search_off"_s, u"لا توجد نتائج للبحث"_s, QString()));
}

// Opens the details and reloads the hub once they close, whatever value they close with, because a
// space may have changed there.
void MySpacesPage::_openSpaceDetails(const Space& space) {
    QPointer self{this};
    Navigator::of(this)
        .push(new SpaceDetailsPage(space, m_services))
        .then(this, [self](const QVariant&) {
            if (self)
                spawn(self->_loadData(), u"spaces hub"_s);
        });
}

// The value the wizard closes with is ignored, so leaving it without creating a space reloads the
// hub too.
void MySpacesPage::_createNewSpace() {
    QPointer self{this};
    Navigator::of(this).push(new CreateSpaceWizard(m_services)).then(this, [self](const QVariant&) {
        if (self)
            spawn(self->_loadData(), u"spaces hub"_s);
    });
}

} // namespace halvio
