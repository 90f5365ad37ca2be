/*
 * Runs one query across the search sections and shows the hits as cards under a row of tabs. The
 * constructor builds the widgets, writes the query to the history and starts the search. Later
 * events change the results, the recent entries or the current tab and call rebuild(), which draws
 * the body anew from that state. Code that resumes after waiting on the search or the history
 * checks a QPointer first, since the page may be gone by then. A clicked hit goes into the history
 * before its screen opens.
 */
#include "app/search/search_results_page.h"

#include "app/core/screen_opener.h"

#include "app/core/error_utils.h"
#include "app/search/search_api.h"
#include "app/search/search_card.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/sideways_strip.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcSearchResults, "halvio.search.results")

namespace {

// The kind each tab after "All" lists.
const QStringList kTabKinds{u"post"_s,      u"video"_s,       u"space"_s,
                            u"community"_s, u"marketplace"_s, u"property"_s,
                            u"job"_s,       u"marriage"_s,    u"note"_s};

} // namespace

// The order is tied to kTabKinds, which has no entry for the first tab: label 1 (posts) pairs with
// kTabKinds[0], label 9 (notes) with kTabKinds[8]. A tab added or moved here needs the same change
// there.
QStringList SearchResultsPage::tabLabels() {
    return {u"الكل"_s,  u"المنشورات"_s, u"الفيديوهات"_s, u"المساحات"_s, u"المجتمعات"_s,
            u"السوق"_s, u"العقارات"_s,  u"الوظائف"_s,    u"الزواج"_s,   u"المذكرة"_s};
}

// m_history reads m_options.history, not options.history, because options has been moved from by
// then. This relies on m_options being declared before m_history in the class.
SearchResultsPage::SearchResultsPage(QString query, SearchPage::Options options, QWidget* parent)
    : QWidget(parent)
    , m_query(std::move(query))
    , m_options(std::move(options))
    , m_history(m_options.history) {
    setObjectName(u"searchResultsPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    // _performSearch() calls through this pointer with no check of its own, so the caller must
    // supply it and keep it alive while the page searches.
    Q_ASSERT(m_options.search);
    const ThemeData& theme = ThemeData::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"searchResultsBack"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    back->setIcon(Icons::icon(u"arrow_forward"_s, theme.colors.icon));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
    });
    row->addWidget(back);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(u"النتائج لـ \""_s + m_query + u"\""_s, bar);
    title->setObjectName(u"searchResultsTitle"_s);
    QFont f = title->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    titles->addWidget(title);
    auto* hint = new QLabel(u"عرض النتائج عبر الأقسام"_s, bar);
    hint->setStyleSheet(u"color: %1;"_s.arg(theme.colors.textSecondary.name()));
    titles->addWidget(hint);
    row->addLayout(titles, 1);
    auto* history = new QToolButton(bar);
    history->setObjectName(u"searchResultsHistory"_s);
    history->setAutoRaise(true);
    history->setToolTip(u"سجل البحث"_s);
    history->setIcon(Icons::icon(u"history"_s, theme.colors.icon));
    connect(history, &QToolButton::clicked, this, &SearchResultsPage::_openHistorySheet);
    row->addWidget(history);
    column->addWidget(bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"searchResultsTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    for (const QString& label : tabLabels())
        m_tabs->addTab(label);
    // Connected after the tabs are added: the first addTab() makes tab 0 current and emits
    // currentChanged, and rebuild() would then run while m_column is still null.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { rebuild(); });
    column->addWidget(m_tabs);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget(scroll);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(12, 8, 12, 12);
    m_column->setSpacing(8);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    _loadRecentSearches();
    QPointer self{this};
    // The entries are read again once the write has ended, so the new query can join the chips. If
    // the search is still running, this rebuild() just draws the loading mark again.
    QCoro::connect(m_history.addQuery(m_query), this, [self] {
        if (self) {
            self->_loadRecentSearches();
            self->rebuild();
        }
    });
    // _loading starts as true, so this first call puts up the loading mark before the search
    // begins.
    rebuild();
    spawn(_performSearch(), u"search results"_s);
}

// mid(0, 2) copes with short sections: five users, one post and no videos give two users and one
// post. With ten kinds the list holds at most 20 hits.
QList<SearchSuggestion> SearchResultsPage::allList(const SearchResults& results) {
    QList<SearchSuggestion> all;
    for (const QString& kind : SearchSuggestion::kinds())
        all.append(SearchSuggestion::ofKind(results, kind).mid(0, 2));
    return all;
}

void SearchResultsPage::_loadRecentSearches() {
    _recentEntries = m_history.load();
}

// The trimmed text is a local, so it lives in the coroutine frame until the search ends, even if
// the page is deleted meanwhile.
QCoro::Task<> SearchResultsPage::_performSearch() {
    QPointer self{this};
    _loading = true;
    SearchApi* search = m_options.search;
    const QString text = m_query.trimmed();
    const SearchResults results = co_await search->searchEverything(text, kLimit);
    // From here on members are touched, so a page deleted during the wait must end the coroutine.
    if (!self)
        co_return;
    m_results = results;
    _loading = false;
    rebuild();
    // Emitted after rebuild(), so a listener already finds the new hits in shown().
    Q_EMIT loaded();
}

void SearchResultsPage::openHit(const SearchSuggestion& hit) {
    spawn(openHitRun(hit), u"search hit"_s);
}

// Takes the hit by value: the coroutine outlives the call from openHit(), and the card whose click
// handler holds the original may be deleted during the wait.
QCoro::Task<> SearchResultsPage::openHitRun(SearchSuggestion hit) {
    QPointer self{this};
    // The history is a convenience: a write it failed never keeps the card from its target.
    try {
        co_await m_history.addHit(hit.refId, hit.title, hit.type, hit.subtitle);
    } catch (const std::exception& e) {
        qCDebug(lcSearchResults) << "hit not kept in the history:" << e.what();
    }
    if (!self)
        co_return;
    // Refreshes the list that the history sheet reads when it opens. The page is not redrawn, as
    // the chips show query entries and a hit gets none.
    _loadRecentSearches();
    openThrough(hit);
}

QCoro::Task<> SearchResultsPage::removeHistoryEntry(QString id) {
    QPointer self{this};
    try {
        co_await m_history.removeById(id);
    } catch (const std::exception& e) {
        qCDebug(lcSearchResults) << "history entry not removed:" << e.what();
    }
    // Reached after a failed removal too. The reload then brings back what the history still
    // holds, so an entry that was not removed shows again on the page.
    if (!self)
        co_return;
    _loadRecentSearches();
    rebuild();
}

// Reopens what an entry stands for. A query gets a new results page on top of this one, which
// searches afresh, and a note entry leads to the notes search instead of the single note. Other
// kinds are turned back into a hit from the stored type, title and id.
void SearchResultsPage::_openHistoryEntry(const SearchHistoryEntry& e) {
    if (e.type == u"query"_s) {
        Navigator::of(this).push(new SearchResultsPage(e.title, m_options));
        return;
    }
    if (e.type == u"note"_s) {
        ScreenOpener::of(this).openNotesSearch(this);
        return;
    }
    SearchSuggestion hit;
    hit.type = e.type;
    hit.title = e.title;
    hit.refId = e.refId.value_or(QString());
    // A history entry keeps the id but not the post, and SearchSuggestion::open() needs the post
    // itself. The route by id is therefore tried first, and openThrough() is what remains when
    // pushRoute() returns false.
    if ((e.type == u"post"_s || e.type == u"video"_s) && !hit.refId.isEmpty() &&
        pushRoute(this, Route::Post, {{u"id"_s, hit.refId}}))
        return;
    openThrough(hit);
}

// Last step for both fresh hits and history entries. SearchSuggestion::open() runs when
// openListing() returns false, so one click never goes through both.
void SearchResultsPage::openThrough(const SearchSuggestion& hit) {
    // A listing hit opens through its area when the area is there.
    SearchApi* search = m_options.search;
    if (!search || !search->openListing(this, hit.type, hit.refId))
        SearchSuggestion::open(this, hit);
}

// Builds the sheet from _recentEntries as they are now; a later reload does not refill an open
// sheet. The handlers use the sheet as their context, so they end with it, and reach the page
// through a QPointer.
void SearchResultsPage::_openHistorySheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName(u"searchHistorySheet"_s);
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(u"سجل البحث"_s, sheet), 1);
    auto* clear = new QPushButton(u"مسح الكل"_s, sheet);
    clear->setObjectName(u"searchHistoryClearAll"_s);
    clear->setFlat(true);
    head->addWidget(clear);
    column->addLayout(head);
    QPointer self{this};
    connect(clear, &QPushButton::clicked, sheet, [self, sheet] {
        closeSheet(sheet);
        if (!self)
            return;
        // The reload waits for clearAll() to finish; reading earlier could bring the old entries
        // back onto the page.
        QCoro::connect(self->m_history.clearAll(), self.data(), [self] {
            if (self) {
                self->_loadRecentSearches();
                self->rebuild();
            }
        });
    });
    if (_recentEntries.isEmpty())
        column->addWidget(new QLabel(u"لا يوجد سجل بحث"_s, sheet));
    for (const SearchHistoryEntry& e : _recentEntries) {
        auto* card = new SearchCard(
            {e.title, e.subtitle,
             e.type == u"query"_s ? u"history"_s : SearchSuggestion::iconFor(e.type),
             e.type == u"query"_s ? QString() : SearchSuggestion::typeLabel(e.type), false, false},
            sheet);
        card->setObjectName(u"searchHistorySheet_"_s + e.id);
        // The entry is captured by value because _recentEntries is replaced on each reload, which
        // can happen while the sheet is open, for example after another row was removed.
        connect(card, &QPushButton::clicked, sheet, [self, sheet, e] {
            closeSheet(sheet);
            if (self)
                self->_openHistoryEntry(e);
        });
        auto* line = new QWidget(sheet);
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->addWidget(card, 1);
        auto* remove = SearchCard::removeMark(u"searchHistorySheetRemove_"_s + e.id, line);
        const QString id = e.id;
        // The row leaves the sheet at once; the page follows once the entry is gone.
        connect(remove, &QToolButton::clicked, sheet, [self, line, id] {
            // The clicked button is a child of this row, so the row is freed later: deleting it
            // here would destroy the button while its own signal is being delivered.
            line->hide();
            line->deleteLater();
            if (self)
                spawn(self->removeHistoryEntry(id), u"search history remove"_s);
        });
        lineRow->addWidget(remove);
        column->addWidget(line);
    }
    column->addStretch(1);
    BottomSheetOptions options;
    options.heightFraction = 0.7;
    showBottomSheet(this, sheet, options);
}

// Returns null when the history holds no query, and rebuild() then adds nothing above the cards.
// The limit counts queries, not entries: 30 entries of which 25 are queries give 20 chips, the
// first 20 in history order.
QWidget* SearchResultsPage::_buildHistoryChips(QWidget* parent) {
    QList<SearchHistoryEntry> queries;
    for (const SearchHistoryEntry& e : _recentEntries)
        if (e.type == u"query"_s && queries.size() < 20)
            queries.append(e);
    if (queries.isEmpty())
        return nullptr;
    auto* box = new QWidget(parent);
    box->setObjectName(u"searchHistoryChips"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* latest = new QLabel(u"الأحدث"_s, box);
    QFont bold = latest->font();
    bold.setBold(true);
    latest->setFont(bold);
    head->addWidget(latest, 1);
    auto* all = new QPushButton(u"عرض الكل"_s, box);
    all->setObjectName(u"searchHistoryShowAll"_s);
    all->setFlat(true);
    connect(all, &QPushButton::clicked, this, &SearchResultsPage::_openHistorySheet);
    head->addWidget(all);
    column->addLayout(head);
    auto* strip = new QWidget(box);
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const SearchHistoryEntry& e : queries) {
        auto* chip = new QPushButton(strip);
        chip->setObjectName(u"searchChip_"_s + e.id);
        chip->setFixedHeight(40);
        // Only the label is cut, to 160 pixels; the click handler keeps the whole title, so a long
        // query is searched in full.
        chip->setText(chip->fontMetrics().elidedText(e.title, Qt::ElideRight, 160));
        connect(chip, &QPushButton::clicked, this, [this, e] { _openHistoryEntry(e); });
        chips->addWidget(chip);
        auto* remove = SearchCard::removeMark(u"searchChipRemove_"_s + e.id, strip);
        const QString id = e.id;
        // The chip is not taken out by hand as a sheet row is: removeHistoryEntry() ends in
        // rebuild(), which makes a new strip from the reloaded entries.
        connect(remove, &QToolButton::clicked, this,
                [this, id] { spawn(removeHistoryEntry(id), u"search history remove"_s); });
        chips->addWidget(remove);
    }
    chips->addStretch(1);
    column->addWidget(new SidewaysStrip(strip, box));
    return box;
}

// Empties the column and fills it again for the current tab. m_shown is set before the early
// returns, so shown() matches the tab even when just a centred label is drawn.
void SearchResultsPage::rebuild() {
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone from the screen now, freed once the event is over.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting it does not delete its widget,
        // hence the separate deleteLater(). Stretch items have no widget and are just deleted.
        delete item;
    }
    const int tab = m_tabs->currentIndex();
    // Index 0, or -1 for no current tab, gives the mixed list. Tab 3 reads kTabKinds[2], "space".
    // An index past the end would give an empty kind, for which ofKind() returns no hits.
    m_shown = tab <= 0 ? allList(m_results)
                       : SearchSuggestion::ofKind(m_results, kTabKinds.value(tab - 1));
    auto centred = [this](const QString& text, const QString& name) {
        auto* label = new QLabel(text, m_body);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        m_column->addWidget(label, 1);
    };
    if (_loading) {
        centred(u"…"_s, u"searchResultsLoading"_s);
        return;
    }
    if (m_shown.isEmpty()) {
        centred(u"لا توجد نتائج"_s, u"searchResultsNone"_s);
        return;
    }
    if (QWidget* chips = _buildHistoryChips(m_body))
        m_column->addWidget(chips);
    for (const SearchSuggestion& hit : m_shown) {
        // The posts tab and the mixed list can also hold videos, because ofKind() gives a post of
        // type Video the type "video"; such a card gets the camera icon and the video label.
        const bool video = tab == 2 || hit.type == u"video"_s;
        SearchCard::Fields fields{hit.title,
                                  hit.subtitle,
                                  video ? u"videocam"_s : hit.icon,
                                  SearchSuggestion::typeLabel(video ? u"video"_s : hit.type),
                                  hit.isVerified,
                                  hit.isGoldVerified};
        // Places carry a picture as well, but their cards keep the icon of their kind.
        if (hit.type == u"user"_s) {
            fields.avatarUrl = hit.avatarUrl;
            fields.avatarName = hit.title;
        }
        fields.query = m_query;
        auto* card = new SearchCard(fields, m_body);
        card->setObjectName(u"searchResult_"_s + hit.type + u'_' + hit.refId);
        // The hit is copied, since the next rebuild() replaces m_shown.
        connect(card, &QPushButton::clicked, this, [this, hit] { openHit(hit); });
        m_column->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top.
    m_column->addStretch(1);
}

} // namespace halvio
