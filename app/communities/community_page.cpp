/*
 * Shows the communities hub: one lazy list whose first rows hold the controls and the tab bar,
 * followed by skeletons, an empty message or the community cards. The loads fill _communities,
 * _activity, _memberships and _interests independently, and each calls rebuild(), which filters
 * and sorts them into m_items and changes the list's rows when the result differs. What a card
 * displays beyond its community comes from sets keyed by community id, so an action changes a set
 * and then calls updateCard(). Coroutines hold a QPointer to the page and test it after a wait,
 * since the page can close meanwhile.
 */
#include "app/communities/community_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_reads_api.h"
#include "app/communities/community_skeleton.h"
#include "app/communities/create_community_wizard.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/while_shown.h"
#include "app/profiles/card/wrap_layout.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kSearchDebounceMs = 350;
// The most tags the "active now" banner shows.
constexpr int kBannerLimit = 6;
// The most cards kept for communities that the current filter hides; rebuildList() deletes the
// rest.
constexpr int kParkedCards = 48;

// A click toggles a checkable button by itself, so pressing the selected chip would clear it. The
// chip's click handler ends in rebuild(), which sets the checked mark again from the page's own
// state.
QPushButton* chip(const QString& text, bool selected, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setCursor(Qt::PointingHandCursor);
    // Coloured again on a theme switch: a dark-mode page keeps light text on its chips.
    AppTheme::onThemeChange(b, [b] {
        const ThemeData::Colors& c = ThemeData::of(b).colors;
        b->setStyleSheet(
            u"QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px;"
            " background: transparent; color: %3; }"
            " QPushButton:checked { background: %2; color: %4; border-color: %2; }"_s.arg(
                AppTheme::css(c.border), AppTheme::css(c.primary), AppTheme::css(c.textPrimary),
                AppTheme::css(c.onPrimary)));
    });
    return b;
}

// takeAt() hands over the item, and an item does not own its widget, so both are deleted. A
// stretch has no widget, and deleting null does nothing. The widgets go at once, so a chip must
// not be cleared from its own click: the rebuild methods keep their chips while the set is
// unchanged.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

CommunityPage::CommunityPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"communityPage"_s);
    // The default goes through the route and tells the user when the route could not be opened.
    if (!m_options.openCommunity)
        m_options.openCommunity = [](QWidget* from, const Community& c) {
            if (!pushRoute(from, Route::Community, {{u"id"_s, c.id}}))
                ScreenOpener::showNotAvailable(from, u"المجتمع"_s);
        };
    if (!m_options.openCreate) {
        // Copied so that the default hook holds the pointer alone and not `this`: its task waits
        // for the wizard to close.
        CommunitiesApi* api = m_options.api;
        m_options.openCreate = [api](QWidget* from) -> QCoro::Task<bool> {
            const QVariant result =
                co_await Navigator::of(from).push(new CreateCommunityWizard(api));
            // A wizard closed without a result gives an invalid QVariant, which reads as false.
            co_return result.toBool();
        };
    }
    // Each keystroke restarts this timer, so the filter runs once after a pause. Keys pressed at
    // 0, 200 and 400 ms lead to a single rebuild at 750 ms.
    _searchTimer = new QTimer(this);
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(kSearchDebounceMs);
    connect(_searchTimer, &QTimer::timeout, this, [this] {
        // _typedSearch is the field's text as it stands; _searchText is the trimmed text that
        // filters the list.
        _searchText = _typedSearch.trimmed();
        rebuild();
    });
    buildUi();
    if (m_options.communitiesRefresh)
        m_options.communitiesRefresh->listen(this,
                                             [this](int) { spawn(_load(), u"hub reload"_s); });
    if (m_options.blockedCommunities)
        m_options.blockedCommunities->listen(this, [this](const QSet<QString>& blocked) {
            // A block made anywhere takes the community out at once.
            const qsizetype before = _communities.size();
            // This handler just removes. A community that is unblocked comes back with the next
            // load, which filters by the blocked set of that moment.
            _communities.removeIf(
                [&blocked](const Community& c) { return blocked.contains(c.id); });
            if (_communities.size() != before)
                rebuild();
        });
    if (m_options.offline)
        m_options.offline->isOffline.listen(this, [this](bool) { showLoading(_loading); });
    // Read from the local cache before the loads begin, so the first cards already carry their
    // marks. The three loads below may finish in any order.
    _loadFavorites();
    spawn(_loadMyInterests(), u"hub interests"_s);
    spawn(_loadMemberships(), u"hub memberships"_s);
    spawn(_load(), u"hub load"_s);
}

CommunityPage::~CommunityPage() = default;

void CommunityPage::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"communityHubBar"_s);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    auto* title = new QLabel(u"المجتمعات"_s, bar);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    barRow->addWidget(title, 1);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(u"communityHubRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setAutoRaise(true);
    AppTheme::onThemeChange(refresh, [refresh] {
        refresh->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(refresh), 22));
    });
    connect(refresh, &QToolButton::clicked, this, [this] { spawn(_refresh(), u"hub refresh"_s); });
    barRow->addWidget(refresh);
    root->addWidget(bar);

    m_list = new LazyList(LazyList::Mode::Vertical, this);
    m_list->setObjectName(u"communityHubScroll"_s);
    m_list->setEstimatedExtent(220);
    m_list->setSpacing(12);
    // The row count is the fixed leading rows plus contentRows(), so a change of m_bodyState or
    // m_items has to be matched by removing and inserting rows.
    m_list->setDelegate([this] { return kLeadingRows + contentRows(); },
                        [this](int index) { return buildRow(index); });
    connect(m_list, &LazyList::scrolled, this, [this] { placePinnedTabs(); });
    root->addWidget(m_list, 1);
    // The create button has a band of its own under the list: floating over the list it lay
    // over the cards' names and descriptions.
    root->addSpacing(kCreateBand);
    // Pulling past the top reloads the hub, as the refresh button does.
    new PullToRefresh(
        m_list, [this] { return m_list->scrollOffset() <= 0; },
        [this] { spawn(_refresh(), u"hub pull refresh"_s); });

    // The tab bar stays at the list's top once its own row has scrolled past.
    m_pinnedTabs = buildTabs(this);
    m_pinnedTabs->setObjectName(u"communityHubPinnedTabs"_s);
    // Filled, so that the rows passing beneath do not show through.
    m_pinnedTabs->setAutoFillBackground(true);
    m_pinnedTabs->hide();

    m_create = new QToolButton(this);
    m_create->setObjectName(u"communityHubCreate"_s);
    m_create->setToolTip(u"إنشاء مجتمع"_s);
    // A 56 px square with the 28 px corner radius set below makes a circle.
    m_create->setFixedSize(56, 56);
    m_create->setCursor(Qt::PointingHandCursor);
    AppTheme::onThemeChange(m_create, [this] {
        const QColor fill = palette().color(QPalette::Highlight);
        m_create->setIcon(Icons::icon(u"add"_s, palette().color(QPalette::HighlightedText), 30));
        m_create->setStyleSheet(
            u"QToolButton { background: %1; border-radius: 28px; border: none; }"_s.arg(
                AppTheme::css(fill)));
    });
    connect(m_create, &QToolButton::clicked, this,
            [this] { spawn(_openCreate(), u"hub create"_s); });
    m_create->raise();
    // Comes last because it changes the rows of the list created above.
    showLoading(true);
}

// Used for two bars, the one in the list and the pinned one; setCurrentTab() keeps them on the
// same tab.
QTabBar* CommunityPage::buildTabs(QWidget* parent) {
    auto* tabs = new QTabBar(parent);
    tabs->addTab(u"الكل"_s);
    tabs->addTab(u"مقترحة لك"_s);
    tabs->setExpanding(true);
    tabs->setDrawBase(false);
    // Set before the signal is connected, so taking over the current tab does not count as a tap.
    tabs->setCurrentIndex(m_tab);
    // The rows below change once the tap is over.
    connect(tabs, &QTabBar::currentChanged, this, [this](int tab) {
        QMetaObject::invokeMethod(
            this, [this, tab] { setCurrentTab(tab); }, Qt::QueuedConnection);
    });
    return tabs;
}

// The list may ask for this row again, so nothing the user chose may live in these widgets alone.
// The search text, category and sort order are restored from the page's fields, and the member
// pointers are set to the new widgets.
QWidget* CommunityPage::buildControls() {
    auto* content = new QWidget;
    content->setObjectName(u"communityHubControls"_s);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 8, 16, 0);
    col->setSpacing(12);

    auto* intro = new QWidget(content);
    intro->setObjectName(u"communityHubIntro"_s);
    auto* introRow = new QHBoxLayout(intro);
    auto* introIcon = new QLabel(intro);
    AppTheme::onThemeChange(introIcon, [introIcon] {
        introIcon->setPixmap(Icons::pixmap(u"groups"_s, AppTheme::getIconColor(introIcon), 36));
    });
    introRow->addWidget(introIcon);
    auto* introTexts = new QVBoxLayout;
    auto* introTitle = new QLabel(u"اكتشف مجتمعات جديدة"_s, intro);
    QFont itf = introTitle->font();
    itf.setBold(true);
    introTitle->setFont(itf);
    introTexts->addWidget(introTitle);
    auto* introLine = new QLabel(u"تابع المواضيع التي تحبها وشارك خبرتك"_s, intro);
    introLine->setForegroundRole(QPalette::PlaceholderText);
    introLine->setWordWrap(true);
    introTexts->addWidget(introLine);
    introRow->addLayout(introTexts, 1);
    col->addWidget(intro);

    auto* search = new QLineEdit(content);
    m_search = search;
    search->setObjectName(u"communityHubSearch"_s);
    search->setPlaceholderText(u"ابحث عن مجتمع..."_s);
    search->setClearButtonEnabled(true);
    search->setMinimumHeight(40);
    // Filled in before textChanged is connected, so restoring the text does not start the search
    // timer.
    search->setText(_typedSearch);
    // One search mark, drawn again in each theme (adding one per theme showed two).
    QAction* searchMark = search->addAction(QIcon(), QLineEdit::LeadingPosition);
    AppTheme::onThemeChange(search, [search, searchMark] {
        searchMark->setIcon(Icons::icon(u"search"_s, AppTheme::getIconColor(search), 20));
        search->setStyleSheet(
            u"QLineEdit { background: %1; border: none; border-radius: 14px;"
            " padding: 0 8px; }"_s.arg(AppTheme::css(AppTheme::getSurfaceColor(search))));
    });
    connect(search, &QLineEdit::textChanged, this, &CommunityPage::_onSearchChanged);
    col->addWidget(search);

    auto* categoryBox = new QWidget(content);
    m_categoryBox = categoryBox;
    auto* categoryRow = new QHBoxLayout(categoryBox);
    m_categoryRow = categoryRow;
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(8);
    auto* catScroll = new SidewaysStrip(categoryBox, content);
    catScroll->setObjectName(u"communityHubCategories"_s);
    // The new strip is empty; forgetting the old names makes rebuildCategories() build chips for
    // it.
    m_shownCategories.clear();
    col->addWidget(catScroll);

    auto* sortBox = new QWidget(content);
    m_sortBox = sortBox;
    sortBox->setObjectName(u"communityHubSort"_s);
    auto* sortRow = new WrapLayout(8, 6, sortBox);
    sortRow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(sortBox);

    auto* banner = new QFrame(content);
    m_banner = banner;
    banner->setObjectName(u"communityHubActiveNow"_s);
    auto* bannerCol = new QVBoxLayout(banner);
    auto* bannerTitle = new QLabel(u"مجتمعات نشطة الآن"_s, banner);
    QFont bf = bannerTitle->font();
    bf.setBold(true);
    bannerTitle->setFont(bf);
    bannerCol->addWidget(bannerTitle);
    auto* tagBox = new QWidget(banner);
    m_bannerTags = tagBox;
    auto* tags = new WrapLayout(8, 6, tagBox);
    tags->setContentsMargins(0, 0, 0, 0);
    bannerCol->addWidget(tagBox);
    AppTheme::onThemeChange(banner, [banner] {
        banner->setStyleSheet(
            u"QFrame#communityHubActiveNow { background: %1; border-radius: 16px; }"_s.arg(
                AppTheme::css(AppTheme::getSurfaceColor(banner))));
    });
    col->addWidget(banner);
    // Tells rebuildBanner() that the banner is new. With no active communities the new texts equal
    // the cleared ones, and without this flag it would return early and leave an empty banner
    // visible.
    m_buildingControls = true;
    m_bannerTexts.clear();
    rebuildCategories();
    rebuildSortChips();
    rebuildBanner();
    m_buildingControls = false;
    return content;
}

// Eight skeletons while loading, one row for the empty message, or a row for each item. The answer
// follows the current state, so callers that replace the content take the old count before they
// change m_bodyState or m_items.
int CommunityPage::contentRows() const {
    switch (m_bodyState) {
    case Body::Loading:
        return 8;
    case Body::Empty:
        return 1;
    case Body::List:
        return int(m_items.size());
    }
    return 0;
}

QWidget* CommunityPage::buildRow(int index) {
    if (index == 0)
        return buildControls();
    if (index == 1) {
        auto* holder = new QWidget;
        auto* line = new QVBoxLayout(holder);
        line->setContentsMargins(16, 0, 16, 0);
        QTabBar* tabs = buildTabs(holder);
        tabs->setObjectName(u"communityHubTabs"_s);
        // Follows the newest bar of this row, for setCurrentTab() to keep in step.
        m_tabs = tabs;
        line->addWidget(tabs);
        return holder;
    }
    // From here on the index counts content rows, with the controls and the tab bar taken off.
    const int row = index - kLeadingRows;
    if (m_bodyState == Body::Loading) {
        auto* skeleton = new CommunitySkeleton;
        skeleton->setObjectName(u"communityHubLoading"_s);
        skeleton->setContentsMargins(16, 0, 16, 0);
        return skeleton;
    }
    if (m_bodyState == Body::Empty) {
        auto* emptyView = new QWidget;
        emptyView->setObjectName(u"communityHubEmpty"_s);
        auto* empty = new QVBoxLayout(emptyView);
        empty->setContentsMargins(16, 40, 16, 16);
        auto* emptyIcon = new QLabel(emptyView);
        emptyIcon->setAlignment(Qt::AlignCenter);
        emptyIcon->setPixmap(Icons::pixmap(u"groups"_s, AppTheme::getTextSecondaryColor(this), 48));
        empty->addWidget(emptyIcon);
        auto* emptyTitle = new QLabel(u"لا توجد مجتمعات بعد"_s, emptyView);
        emptyTitle->setAlignment(Qt::AlignCenter);
        QFont ef = emptyTitle->font();
        ef.setBold(true);
        emptyTitle->setFont(ef);
        empty->addWidget(emptyTitle);
        auto* emptyLine = new QLabel(u"أنشئ مجتمعك الأول وابدأ بتجربة جديدة"_s, emptyView);
        emptyLine->setAlignment(Qt::AlignCenter);
        emptyLine->setForegroundRole(QPalette::PlaceholderText);
        empty->addWidget(emptyLine);
        return emptyView;
    }
    // A reference into m_items, which rebuildList() replaces. The handlers below therefore capture
    // a copy of the id.
    const Community& c = m_items.at(row);
    // Made inside the list's window: a kept card moved into a holder of its own window would
    // walk the whole window's focus chain, the larger part of a filter's time.
    auto* holder = new QWidget(m_list->viewport());
    holder->hide();
    holder->setObjectName(u"communityHubRow"_s);
    auto* line = new QVBoxLayout(holder);
    // The last card alone gets space beneath it.
    line->setContentsMargins(16, 0, 16, row == m_items.size() - 1 ? 16 : 0);
    // A card built before (the list changed order) comes back as it is.
    QPointer<CommunityCard> card = m_cards.value(c.id);
    // The whole community is compared, not just the id: a card whose community has changed in any
    // compared value is replaced below.
    if (card && card->community() == c) {
        card->setParent(holder);
        // Favourites, membership or activity may have changed while the card was parked, so its
        // state is taken anew.
        card->setState(stateOf(c));
        // setParent() hides a widget, so the card has to be shown again.
        card->show();
        line->addWidget(card);
        return holder;
    }
    if (card)
        card->deleteLater();
    card = new CommunityCard(c, stateOf(c), holder);
    const QString id = c.id;
    // Looks the card up by id when the signal arrives. The map then gives the card in use and its
    // community, or null if there is none.
    connect(card, &CommunityCard::openRequested, this, [this, id] {
        if (QPointer<CommunityCard> k = m_cards.value(id))
            m_options.openCommunity(this, k->community());
    });
    connect(card, &CommunityCard::membershipRequested, this, [this, id] {
        if (QPointer<CommunityCard> k = m_cards.value(id))
            spawn(_toggleMembership(k->community()), u"hub membership"_s);
    });
    connect(card, &CommunityCard::favoriteRequested, this,
            [this, id] { spawn(_toggleFavorite(id), u"hub favourite"_s); });
    connect(card, &CommunityCard::previewRequested, this, [this, id] {
        if (QPointer<CommunityCard> k = m_cards.value(id))
            spawn(_togglePreview(k->community()), u"hub preview"_s);
    });
    // Replaces the entry of an outdated card, if there was one.
    m_cards.insert(id, card);
    line->addWidget(card);
    return holder;
}

// The pinned bar appears once the list has scrolled beyond the top of its own tab row. If that row
// starts at 300, the bar is hidden at offset 300 and shown at 301.
void CommunityPage::placePinnedTabs() {
    const bool pinned = m_list->scrollOffset() > m_list->rowOffset(1);
    if (pinned) {
        // Sits outside any layout. The 16 px on each side match the margins of the tab row it
        // stands in for, so the width loses 32.
        m_pinnedTabs->setGeometry(m_list->x() + 16, m_list->y(), m_list->viewport()->width() - 32,
                                  m_pinnedTabs->sizeHint().height());
        m_pinnedTabs->raise();
        // Raising the bar would put it above the create button, so the button is raised after it.
        m_create->raise();
    }
    m_pinnedTabs->setVisible(pinned);
}

// Neither the create button nor the pinned bar is managed by a layout, so both are placed again
// for the new size.
void CommunityPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCreateButton();
    placePinnedTabs();
}

void CommunityPage::placeCreateButton() {
    // Centres the button in the band at the bottom. With a page 800 px high and a band of, say,
    // 72, y is 800 - (72 + 56) / 2 = 736, which puts the button's middle at 764, 36 px above the
    // bottom edge.
    m_create->move((width() - m_create->width()) / 2,
                   height() - (kCreateBand + m_create->height()) / 2);
    m_create->raise();
}

// Being offline shows the skeletons too, even over communities already loaded. m_items is kept,
// and once the connection is back the changed body state makes rebuildList() fill the rows again.
void CommunityPage::showLoading(bool loading) {
    const bool offline = m_options.offline && m_options.offline->isOffline.value();
    if (loading || offline) {
        if (m_bodyState != Body::Loading) {
            // Counted before the state changes; afterwards contentRows() would answer for the
            // skeletons and the wrong number of rows would be removed.
            const int before = contentRows();
            m_bodyState = Body::Loading;
            m_list->removeRows(kLeadingRows, before);
            m_list->insertRows(kLeadingRows, contentRows());
        }
        return;
    }
    rebuildList();
}

// ---- Rebuilding ----

void CommunityPage::rebuild() {
    // The chips and the banner are brought up to date during a load as well, while the cards wait
    // for its end. The list goes through showLoading() and not straight to rebuildList(), so the
    // offline state still has its say.
    rebuildCategories();
    rebuildSortChips();
    rebuildBanner();
    if (!_loading)
        showLoading(false);
}

// Does nothing until the controls row has been built; buildControls() calls it again then.
void CommunityPage::rebuildSortChips() {
    if (!m_sortBox)
        return;
    QLayout* sortRow = m_sortBox->layout();
    const auto options = CommunityHubRules::sortOptions();
    // Chip i belongs to option i, as the chips were added in the order of the options.
    if (sortRow->count() == int(options.size())) {
        // The chips stay; only the checked one moves (a chip with a style sheet of its own is
        // costly to build again on every filter).
        for (int i = 0; i < sortRow->count(); ++i)
            if (auto* b = qobject_cast<QPushButton*>(sortRow->itemAt(i)->widget()))
                b->setChecked(options[i] == _sortOption);
        return;
    }
    clearLayout(sortRow);
    for (const SortOption option : options) {
        QPushButton* b =
            chip(CommunityHubRules::sortLabel(option), option == _sortOption, m_sortBox);
        b->setObjectName(u"communitySort_"_s + QString::number(int(option)));
        connect(b, &QPushButton::clicked, this, [this, option] { setSortOption(option); });
        sortRow->addWidget(b);
    }
}

void CommunityPage::rebuildCategories() {
    if (!m_categoryRow)
        return;
    const QStringList categories = CommunityHubRules::categories(_communities);
    // The chips are recognised by their text, which is the category itself. The stretch at the end
    // has no widget, so the cast gives null and it is passed over.
    if (categories == m_shownCategories && m_categoryRow->count() > 0) {
        for (int i = 0; i < m_categoryRow->count(); ++i)
            if (auto* b = qobject_cast<QPushButton*>(m_categoryRow->itemAt(i)->widget()))
                b->setChecked(b->text() == _selectedCategory);
        return;
    }
    m_shownCategories = categories;
    clearLayout(m_categoryRow);
    for (const QString& c : categories) {
        QPushButton* b = chip(c, c == _selectedCategory, m_categoryBox);
        b->setObjectName(u"communityCategory"_s);
        connect(b, &QPushButton::clicked, this, [this, c] { setCategory(c); });
        m_categoryRow->addWidget(b);
    }
    m_categoryRow->addStretch(1);
}

// Each tag joins a community's name with its number of posts in the last 24 hours, and the list is
// cut at kBannerLimit. The finished texts are compared with the ones shown, so a rebuild that
// changes neither names nor counts leaves the tags alone.
void CommunityPage::rebuildBanner() {
    if (!m_banner || !m_bannerTags)
        return;
    const QList<Community> active = CommunityHubRules::activeNowItems(_communities, _activity);
    QStringList texts;
    for (int i = 0; i < active.size() && i < kBannerLimit; ++i)
        texts.append(active.at(i).name + u" • "_s +
                     QString::number(_activity.value(active.at(i).id).posts24h) + u" منشور"_s);
    if (texts == m_bannerTexts && !m_buildingControls)
        return;
    m_bannerTexts = texts;
    QLayout* tags = m_bannerTags->layout();
    clearLayout(tags);
    m_banner->setVisible(!texts.isEmpty());
    const QColor orange(0xEF, 0x6C, 0x00);
    QColor light = orange;
    light.setAlphaF(0.1f);
    for (const QString& text : std::as_const(texts)) {
        auto* tag = new QLabel(text, m_bannerTags);
        tag->setObjectName(u"communityActiveTag"_s);
        tag->setStyleSheet(u"QLabel { color: %1; background: %2; border: 1px solid %1;"
                           " border-radius: 12px; padding: 2px 10px; }"_s.arg(
                               AppTheme::css(orange), AppTheme::css(light)));
        tags->addWidget(tag);
    }
}

// Tab 1 asks for suggestions, which also take the memberships into account; the other tab filters
// all communities and sorts what is left. Both use the same category, search text and sort option.
QList<Community> CommunityPage::visibleItems() const {
    if (currentTab() == 1)
        return CommunityHubRules::suggestedItems(_communities, _memberships, _selectedCategory,
                                                 _searchText, _sortOption, _activity, _interests);
    return CommunityHubRules::sortList(
        CommunityHubRules::applyFilters(_communities, _selectedCategory, _searchText), _sortOption,
        _activity, _interests);
}

// Builds a card's whole state from the page's sets and maps. A community without an entry gets
// default values, so cards can be built before the activity or previews have arrived.
CommunityCard::State CommunityPage::stateOf(const Community& c) const {
    CommunityCard::State s;
    s.activity = _activity.value(c.id);
    s.member = _memberships.contains(c.id);
    s.favorite = _favorites.contains(c.id);
    s.pending = _pending.contains(c.id);
    s.busy = _busy.contains(c.id);
    s.previewOpen = _expanded.contains(c.id);
    s.previewLoading = _previewLoading.contains(c.id);
    s.previews = _previews.value(c.id);
    return s;
}

void CommunityPage::rebuildList() {
    // The skeletons stay until _load() has cleared _loading and rebuilds.
    if (_loading)
        return;
    const QList<Community> items = visibleItems();
    const Body next = items.isEmpty() ? Body::Empty : Body::List;
    // The same communities in the same order: the built cards only take their new state.
    bool same = next == m_bodyState && items.size() == m_items.size();
    // Whole communities are compared by position, so a changed value or a different order makes
    // the rows be replaced.
    for (int i = 0; same && i < items.size(); ++i)
        same = items.at(i) == m_items.at(i);
    if (same) {
        for (const Community& c : items)
            updateCard(c.id);
        return;
    }
    // The order matters: count the old rows, switch the state, move the cards out, then remove and
    // insert. The delegate answers from the new state from the next line on.
    const int before = contentRows();
    m_bodyState = next;
    m_items = items;
    // The built cards leave their rows before those go, and come back where they are listed.
    for (const QPointer<CommunityCard>& card : std::as_const(m_cards))
        if (card && card->parentWidget() != this) {
            card->hide();
            card->setParent(this);
        }
    m_list->removeRows(kLeadingRows, before);
    m_list->insertRows(kLeadingRows, contentRows());
    // Cards a filter hides stay parked, a few dozen at most, for the way back to the list
    // they left: building them again was most of a filter's time.
    QSet<QString> listed;
    for (const Community& c : std::as_const(items))
        listed.insert(c.id);
    QSet<QString> known;
    for (const Community& c : std::as_const(_communities))
        known.insert(c.id);
    int parked = 0;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // Listed cards stay. A hidden one stays if its community is still loaded and the count has
        // not passed kParkedCards; the count goes up just for such hidden cards. With 60 of them,
        // the first 48 the walk meets are kept and 12 are deleted. An entry whose card is already
        // gone is dropped.
        const bool keep = it.value() && (listed.contains(it.key()) ||
                                         (known.contains(it.key()) && ++parked <= kParkedCards));
        if (keep) {
            ++it;
            continue;
        }
        if (it.value())
            it.value()->deleteLater();
        // erase() returns the next entry, which is why the loop header does not advance the
        // iterator.
        it = m_cards.erase(it);
    }
}

// Without a card there is nothing to do: buildRow() reads the same sets when it builds or reuses
// one.
void CommunityPage::updateCard(const QString& communityId) {
    if (QPointer<CommunityCard> card = m_cards.value(communityId))
        card->setState(stateOf(card->community()));
}

// Scrolls the list when the card's row is not built. The result is null for a community that the
// current tab or filter does not list.
CommunityCard* CommunityPage::cardOf(const QString& communityId) const {
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id != communityId)
            continue;
        // Built only near the viewport: bring it there first. A card parked on the page (its
        // row is not built) is not on screen.
        const auto placed = [this, &communityId] {
            const QPointer<CommunityCard> card = m_cards.value(communityId);
            return card && card->parentWidget() != this ? card.data() : nullptr;
        };
        if (!placed())
            m_list->scrollToRow(kLeadingRows + i);
        // Asked again because scrolling may have built the row; it is still null if it has not.
        return placed();
    }
    return nullptr;
}

int CommunityPage::currentTab() const {
    return m_tab;
}

// Values other than 0 and 1 are ignored, so m_tab keeps naming a tab that exists.
void CommunityPage::setCurrentTab(int tab) {
    if (tab != 0 && tab != 1)
        return;
    m_tab = tab;
    for (QTabBar* bar : {m_tabs.data(), m_pinnedTabs})
        if (bar && bar->currentIndex() != tab) {
            // Without the blocker, moving the other bar would emit currentChanged and queue
            // another call of this method.
            const QSignalBlocker quiet(bar);
            bar->setCurrentIndex(tab);
        }
    rebuildList();
}

void CommunityPage::setSortOption(SortOption option) {
    _sortOption = option;
    rebuild();
}

void CommunityPage::setCategory(const QString& category) {
    _selectedCategory = category;
    rebuild();
}

// The raw text is stored at once, so a search field built again before the timer fires still shows
// what was typed.
void CommunityPage::_onSearchChanged(const QString& text) {
    _typedSearch = text;
    _searchTimer->start();
}

// ---- Loading ----

QCoro::Task<> CommunityPage::_load() {
    // Runs in steps: refresh the blocked communities, fetch the list, fall back to the saved copy
    // or renew it, filter, show, and then load the activity. The API pointers are copied here so
    // that they can be used after a wait without going through the page.
    QPointer self{this};
    CommunitiesApi* api = m_options.api;
    CommunityReadsApi* reads = m_options.reads;
    _loading = true;
    showLoading(true);
    try {
        // Comes first so that the filter below works with a fresh blocked set. A failure is
        // ignored, and the set already known is used.
        co_await api->loadBlockedCommunities();
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    QList<Community> list;
    if (m_options.offline) {
        // The retries call it after waits of their own, maybe after the page is gone.
        std::function<QCoro::Task<QList<Community>>()> call =
            whileShown<QList<Community>>(this, [reads] { return reads->fetchCommunities(); });
        const QList<Community> fallback;
        // The fallback is an empty list, which leads to the saved copy below.
        list = co_await m_options.offline->safeApiCall<QList<Community>>(call, fallback, 2);
    } else {
        try {
            // A failure leaves the list empty and is handled like an empty answer.
            list = co_await reads->fetchCommunities();
        } catch (const std::exception& e) {
            qDebug() << "communities unreadable:" << ErrorUtils::errorText(e);
        }
    }
    if (!self)
        co_return;
    // An empty answer, failed or not, is replaced by the saved copy if there is one. An answer
    // with communities overwrites that copy.
    if (list.isEmpty()) {
        if (const auto cached = OfflineCacheService::loadJson(kFeedCacheKey);
            cached && cached->isArray()) {
            try {
                for (const QJsonValue& v : cached->toArray()) {
                    // One malformed entry spoils the copy: none of it is shown.
                    if (!v.isObject()) {
                        list.clear();
                        break;
                    }
                    list.append(Community::fromMap(v.toObject()));
                }
            } catch (const std::exception&) {
                // Drops the entries read before the one that failed, as for a malformed entry
                // above.
                list.clear();
            }
        }
    } else {
        QJsonArray maps;
        // Saved before the blocked communities are taken out. The filter below runs on fetched and
        // cached lists alike, so a community unblocked later can still come back from the copy.
        for (const Community& c : std::as_const(list))
            maps.append(c.toMap());
        OfflineCacheService::saveJson(kFeedCacheKey, QJsonValue(maps));
    }
    if (m_options.blockedCommunities) {
        // Read after the waits, so a block made during the load counts.
        const QSet<QString> blocked = m_options.blockedCommunities->value();
        if (!blocked.isEmpty())
            list.removeIf([&blocked](const Community& c) { return blocked.contains(c.id); });
    }
    _communities = list;
    // Must be cleared before rebuild(), which leaves the list alone while a load is running.
    _loading = false;
    rebuild();
    // The cards are already on screen by now; the counts arrive with a second rebuild.
    co_await _loadActivity(list);
}

// Takes the communities by value, as the caller's list need not outlive the wait. Without
// communities the old counts are cleared and no request is sent.
QCoro::Task<> CommunityPage::_loadActivity(QList<Community> communities) {
    QPointer self{this};
    if (communities.isEmpty()) {
        _activity.clear();
        rebuild();
        co_return;
    }
    QStringList ids;
    for (const Community& c : std::as_const(communities))
        ids.append(c.id);
    const auto counts = co_await m_options.reads->fetchCommunityActivityCounts(ids);
    if (!self)
        co_return;
    // Cleared after the answer has arrived, so the old counts stay visible during the request. A
    // count missing from a row becomes 0.
    _activity.clear();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        _activity.insert(it.key(), {int(it.value().value(u"posts_24h"_s).toInteger()),
                                    int(it.value().value(u"posts_7d"_s).toInteger())});
    rebuild();
}

// Replaces the whole set, so a community missing from the answer is no longer shown as joined.
QCoro::Task<> CommunityPage::_loadMemberships() {
    QPointer self{this};
    const QList<Community> mine = co_await m_options.api->getUserCommunities();
    if (!self)
        co_return;
    QSet<QString> ids;
    for (const Community& c : mine)
        ids.insert(c.id);
    _memberships = ids;
    rebuild();
}

QCoro::Task<> CommunityPage::_loadMyInterests() {
    QPointer self{this};
    // The profile is optional. Without the hook, without a profile or after a failure the
    // interests stay as they were, and the hub works on without new ones.
    if (!m_options.fetchProfile)
        co_return;
    try {
        const auto profile = co_await m_options.fetchProfile();
        if (!self || !profile)
            co_return;
        _interests = CommunityHubRules::interestKeywords(*profile);
        rebuild();
    } catch (const std::exception&) {
    }
}

// A missing entry or one that is not an array leaves the favourites as they are. Ids stored as
// numbers are taken as text, 42 as "42", because the set is searched by text.
void CommunityPage::_loadFavorites() {
    const auto stored = OfflineCacheService::loadJson(kFavoritesKey);
    if (!stored || !stored->isArray())
        return;
    QSet<QString> ids;
    for (const QJsonValue& v : stored->toArray())
        ids.insert(v.isString() ? v.toString() : QString::number(v.toDouble()));
    _favorites = ids;
}

QCoro::Task<> CommunityPage::_refresh() {
    QPointer self{this};
    if (m_options.playRefreshSound)
        m_options.playRefreshSound();
    // The two loads run one after the other, so the memberships are requested once the list and
    // its activity are done.
    co_await _load();
    if (!self)
        co_return;
    co_await _loadMemberships();
}

// Reloads the hub just when the creation reported success and the page is still there.
QCoro::Task<> CommunityPage::_openCreate() {
    QPointer self{this};
    const bool created = co_await m_options.openCreate(this);
    if (self && created)
        spawn(_refresh(), u"hub refresh after creation"_s);
}

// ---- Card actions ----

QCoro::Task<> CommunityPage::_togglePreview(Community community) {
    // A preview is fetched the first time its card is opened. Closing the card during the request
    // does not cancel it: the rows are stored when they arrive, and the next opening shows them at
    // once.
    QPointer self{this};
    const QString id = community.id;
    if (_expanded.contains(id)) {
        _expanded.remove(id);
        updateCard(id);
        co_return;
    }
    _expanded.insert(id);
    // Either the rows are here or a request is already running, so opening the card again sends no
    // second one.
    if (_previews.contains(id) || _previewLoading.contains(id)) {
        updateCard(id);
        co_return;
    }
    _previewLoading.insert(id);
    updateCard(id);
    const QList<QJsonObject> rows = co_await m_options.reads->fetchCommunityPostPreviews(id);
    if (!self)
        co_return;
    // An empty answer is stored as well, so a community without posts is not asked for again at
    // the next opening.
    QList<CommunityPostPreview> previews;
    for (const QJsonObject& row : rows)
        previews.append(CommunityPostPreview::fromMap(row));
    _previews.insert(id, previews);
    _previewLoading.remove(id);
    updateCard(id);
}

// Favourites live in the local cache alone. The card changes first, then the whole set is saved;
// nothing here waits for the backend.
QCoro::Task<> CommunityPage::_toggleFavorite(QString communityId) {
    if (_favorites.contains(communityId))
        _favorites.remove(communityId);
    else
        _favorites.insert(communityId);
    updateCard(communityId);
    _saveFavorites();
    co_return;
}

// Writes the full set on each change, replacing the array that _loadFavorites() reads. Its order
// carries no meaning.
void CommunityPage::_saveFavorites() {
    QJsonArray ids;
    for (const QString& id : std::as_const(_favorites))
        ids.append(id);
    OfflineCacheService::saveJson(kFavoritesKey, QJsonValue(ids));
}

QCoro::Task<> CommunityPage::_toggleMembership(Community community) {
    // Joins or leaves according to the membership at the moment of the call. The sets change after
    // the backend has answered, so a failure needs nothing undone.
    QPointer self{this};
    const QString id = community.id;
    // A second press while the first is still being answered is dropped.
    if (_busy.contains(id))
        co_return;
    const bool wasMember = _memberships.contains(id);
    _busy.insert(id);
    updateCard(id);
    CommunitiesApi* api = m_options.api;
    try {
        if (wasMember) {
            co_await api->leaveCommunity(id);
            if (!self)
                co_return;
            _memberships.remove(id);
            // Leaving also clears the mark of a request that was waiting for review.
            _pending.remove(id);
        } else {
            const CommunitiesApi::JoinResult joined = co_await api->joinCommunity(id);
            if (!self)
                co_return;
            // A request waiting for review is no membership yet.
            if (joined == CommunitiesApi::JoinResult::Pending)
                _pending.insert(id);
            else
                _memberships.insert(id);
        }
    } catch (const CommunityJoinPendingError& e) {
        // This clause stands before the general one, which would report the message but not mark
        // the community as pending.
        if (!self)
            co_return;
        _pending.insert(id);
        showSnackBar(this, e.message());
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Shows the error without the technical "Exception: " in its text.
        showSnackBar(this, ErrorUtils::errorText(e).remove(u"Exception: "_s));
    }
    if (!self)
        co_return;
    // Success and both handled failures arrive here, so the card becomes usable again after each
    // of them.
    _busy.remove(id);
    updateCard(id);
}

} // namespace halvio
