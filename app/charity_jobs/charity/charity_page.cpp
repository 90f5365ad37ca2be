/*
 * Builds the charity screen and feeds it: tab bar, statistics, filter and one card list per tab,
 * filled together by a single load. The first show, a filter change, refresh, retry and the return
 * from the add or settings page lead to _loadCharityItems(), which writes the shared members and
 * then has showState() put them on screen. A load takes a new ticket from m_loads, and a load or
 * further page that has been overtaken drops its result. loadMore() extends one tab as its end
 * nears. After waiting, the coroutines check that the page still exists before they touch it.
 */
#include "app/charity_jobs/charity/charity_page.h"

#include "app/charity_jobs/charity/add_charity_page.h"
#include "app/charity_jobs/charity/charity_card.h"
#include "app/charity_jobs/charity/charity_card_skeleton.h"
#include "app/charity_jobs/charity/charity_rules.h"
#include "app/charity_jobs/charity/charity_settings_page.h"
#include "app/charity_jobs/charity/charity_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/sound/sound_service.h"
#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/theme_data.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_DECLARE_LOGGING_CATEGORY(lcCharity)

namespace {

// The user id is appended when the statistics are saved, so each user has an entry of their own;
// the filter plays no part in this key.
const QString kStatsCache = u"charity_stats_cache"_s;

// Keeps the order of the items, so that fromCache() gives them back as the server ranked them.
QJsonArray toCache(const QList<CharityItem>& items) {
    QJsonArray out;
    for (const CharityItem& item : items)
        out.append(item.toJson());
    return out;
}

// The cached list, or empty when any element does not read back.
QList<CharityItem> fromCache(const std::optional<QJsonValue>& value) {
    QList<CharityItem> out;
    // A missing copy and one that is not an array both read as empty, which showState() then shows
    // as the tab's empty state.
    if (!value || !value->isArray())
        return out;
    try {
        for (const QJsonValue& v : value->toArray()) {
            if (!v.isObject())
                return {};
            out.append(CharityItem::fromJson(v.toObject()));
        }
    } catch (const std::exception& e) {
        qCDebug(lcCharity) << "cached charity list unreadable:" << e.what();
        return {};
    }
    return out;
}

// The size is set in pixels, not points, so it does not vary with the font resolution of the
// screen.
QLabel* boldLabel(const QString& text, int pixels, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(pixels);
    l->setFont(f);
    return l;
}

} // namespace

// Builds the widgets at once but leaves the first load to the event loop, so a caller can still
// connect to loaded() after construction without missing it.
CharityPage::CharityPage(CharityServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , _selectedCity(CharityRules::allChoice())
    , _selectedCategory(CharityRules::allChoice()) {
    setObjectName(u"charityPage"_s);
    // A home slot: the shell's narrow layout must not be held wide by the tab and filter rows.
    setMinimumWidth(320);
    setLayoutDirection(Qt::RightToLeft);
    // Without this a plain child widget paints no background of its own, and the Window colour set
    // below would not show.
    setAutoFillBackground(true);
    // The page's own fill follows a theme switch; the text colours come from the application's.
    AppTheme::onThemeChange(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window,
                     AppTheme::isDark(this) ? QColor(Qt::black) : QColor(Qt::white));
        setPalette(pal);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The three builders fill in m_tabs, m_statValues, m_city and m_category. The connection and
    // the showState() call below use some of them, so the builders must run first.
    column->addWidget(_buildTopBar());
    column->addWidget(_buildStatsBar());
    column->addWidget(_buildFilterBar());
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"charityTabPages"_s);
    // The pages are added in the order of the Tab values, because the index of the tab bar is used
    // directly as the index of the page. A new tab needs the same place in both, and the arrays of
    // three must grow with it.
    m_pages->addWidget(_buildCharityList(Donations, u"لا توجد تبرعات متاحة"_s));
    m_pages->addWidget(_buildCharityList(Requests, u"لا توجد طلبات مساعدة"_s));
    m_pages->addWidget(_buildCharityList(Urgent, u"لا توجد حالات طارئة"_s));
    column->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // The button belongs to no layout: it floats over the lists, and resizeEvent() sizes and
    // places it.
    m_add = new QPushButton(Icons::icon(u"add"_s, Qt::white), u"إضافة"_s, this);
    m_add->setObjectName(u"charityAddButton"_s);
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: 24px;"
        u" padding: 12px 20px; font-weight: bold; }"_s.arg(
            charity::colour(CharityType::donation).name(), QColor(Qt::white).name()));
    connect(m_add, &QPushButton::clicked, this, [this] { _showAddCharityDialog(); });
    m_add->raise();
    // _loading starts out true, so this first call shows the skeletons and zero statistics until
    // the queued load brings data.
    showState();
    // The first load after the first frame.
    QMetaObject::invokeMethod(
        this, [this] { startLoad(); }, Qt::QueuedConnection);
}

CharityPage::~CharityPage() = default;

// The names are part of the keys under which lists are stored on the device. Changing one leaves
// the copies saved under the old name unread.
QString CharityPage::cacheBase(Tab tab) {
    switch (tab) {
    case Donations:
        return u"charity_donations_cache"_s;
    case Requests:
        return u"charity_requests_cache"_s;
    case Urgent:
        return u"charity_urgent_cache"_s;
    }
    return {};
}

int CharityPage::currentTab() const {
    return m_tabs->currentIndex();
}

// Goes through the tab bar, whose currentChanged signal switches the page too. An index outside
// its tabs changes nothing.
void CharityPage::setCurrentTab(int tab) {
    m_tabs->setCurrentIndex(tab);
}

// Moving the combo box is enough: its currentTextChanged handler stores the choice and starts the
// load. A city that is not in the list, or is already chosen, causes no load.
void CharityPage::selectCity(const QString& city) {
    const int index = m_city->findText(city);
    if (index >= 0 && index != m_city->currentIndex())
        m_city->setCurrentIndex(index);
}

// Works as selectCity() does, and expects the label as the combo box shows it.
void CharityPage::selectCategory(const QString& categoryLabel) {
    const int index = m_category->findText(categoryLabel);
    if (index >= 0 && index != m_category->currentIndex())
        m_category->setCurrentIndex(index);
}

QWidget* CharityPage::_buildTopBar() {
    const ThemeData& theme = ThemeData::of(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(u"charityTopBar"_s);
    auto* v = new QVBoxLayout(bar);
    v->setContentsMargins(12, 8, 12, 0);
    auto* row = new QHBoxLayout();
    auto* title = boldLabel(u"الصدقات"_s, 20, bar);
    title->setObjectName(u"charityTitle"_s);
    row->addWidget(title, 1);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(u"charityRefresh"_s);
    refresh->setAutoRaise(true);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setIcon(Icons::icon(u"refresh"_s, theme.colors.icon));
    connect(refresh, &QToolButton::clicked, this, [this] { startLoad(); });
    row->addWidget(refresh);
    auto* settings = new QToolButton(bar);
    settings->setObjectName(u"charitySettingsButton"_s);
    settings->setAutoRaise(true);
    settings->setToolTip(u"الإعدادات"_s);
    settings->setIcon(Icons::icon(u"settings"_s, theme.colors.icon));
    connect(settings, &QToolButton::clicked, this,
            [this] { spawn(_openSettings(), u"charity settings"_s); });
    row->addWidget(settings);
    v->addLayout(row);
    // The order of these tabs must match the Tab enum, since currentTab() and the stacked pages
    // rely on the plain index.
    m_tabs = CharityUi::tabBar({{u"volunteer_activism"_s, u"التبرعات"_s},
                                {u"help_outline"_s, u"طلبات المساعدة"_s},
                                {u"priority_high"_s, u"حالات طارئة"_s}},
                               u"charityTabs"_s, bar);
    v->addWidget(new TabStrip(m_tabs, bar));
    return bar;
}

// Hands the number label back through value, so that showState() can rewrite its text after a load
// without searching for the widget.
QWidget* CharityPage::_buildStatItem(const QString& label, QLabel** value, const QString& icon,
                                     const QColor& colour) {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setSpacing(2);
    auto* mark = new QLabel(box);
    mark->setPixmap(Icons::icon(icon, colour).pixmap(24, 24));
    mark->setAlignment(Qt::AlignCenter);
    v->addWidget(mark);
    *value = boldLabel(u"0"_s, 18, box);
    (*value)->setAlignment(Qt::AlignCenter);
    v->addWidget(*value);
    auto* text = new QLabel(label, box);
    QFont f = text->font();
    f.setPixelSize(12);
    text->setFont(f);
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    return box;
}

QWidget* CharityPage::_buildStatsBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"charityStatsBar"_s);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 8, 12, 8);
    // Slots 0, 1 and 2 hold completed, active users and this week; showState() writes them in that
    // same order.
    h->addWidget(_buildStatItem(u"تم التوصيل"_s, &m_statValues[0], u"check_circle"_s,
                                QColor(0x2E, 0x7D, 0x32)),
                 1);
    h->addWidget(
        _buildStatItem(u"متبرعين نشطين"_s, &m_statValues[1], u"groups"_s, QColor(0x19, 0x76, 0xD2)),
        1);
    h->addWidget(_buildStatItem(u"هذا الأسبوع"_s, &m_statValues[2], u"calendar_today"_s,
                                QColor(0xEF, 0x6C, 0x00)),
                 1);
    m_statValues[0]->setObjectName(u"charityStatCompleted"_s);
    m_statValues[1]->setObjectName(u"charityStatActiveUsers"_s);
    m_statValues[2]->setObjectName(u"charityStatThisWeek"_s);
    return bar;
}

QWidget* CharityPage::_buildFilterBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"charityFilterBar"_s);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 0, 12, 8);
    // Adds one labelled combo box to the row and returns it. The choices are put in before any
    // handler is connected, so filling the box does not set off a load.
    const auto field = [bar, h](const QString& label, const QStringList& choices,
                                const QString& name) {
        auto* v = new QVBoxLayout();
        v->setSpacing(2);
        v->addWidget(new QLabel(label, bar));
        auto* box = new QComboBox(bar);
        box->setObjectName(name);
        box->addItems(choices);
        v->addWidget(box);
        h->addLayout(v, 1);
        return box;
    };
    m_city = field(u"المدينة"_s, CharityRules::cityChoices(), u"charityCityFilter"_s);
    m_category = field(u"الفئة"_s, CharityRules::categoryChoices(), u"charityCategoryFilter"_s);
    // The choice is stored before the load starts, because _loadCharityItems() builds its filter
    // from _selectedCity and _selectedCategory, not from the boxes.
    connect(m_city, &QComboBox::currentTextChanged, this, [this](const QString& city) {
        _selectedCity = city;
        startLoad();
    });
    connect(m_category, &QComboBox::currentTextChanged, this, [this](const QString& category) {
        _selectedCategory = category;
        startLoad();
    });
    return bar;
}

// Makes a new set of placeholders on each call, because a widget can sit in only one parent and
// each tab uses two sets: one for loading, one behind the retry button.
QWidget* CharityPage::_buildCharitySkeletonList() {
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(12);
    for (int i = 0; i < 6; ++i)
        v->addWidget(new CharityCardSkeleton(box));
    v->addStretch();
    return box;
}

// Builds the four faces of one tab in a stack. Their order is fixed, as showState() picks them by
// number: 0 loading, 1 failed, 2 empty, 3 cards. The stack and its list are kept in m_states and
// m_views under the tab's index.
QWidget* CharityPage::_buildCharityList(Tab tab, const QString& emptyText) {
    auto* states = new QStackedWidget(this);
    states->setObjectName(u"charityList_"_s + QString::number(tab));
    states->addWidget(_buildCharitySkeletonList()); // 0: loading
    auto* failed = new QWidget(states);             // 1: the last load failed
    {
        auto* v = new QVBoxLayout(failed);
        v->addWidget(_buildCharitySkeletonList(), 1);
        auto* retry = new QPushButton(u"إعادة المحاولة"_s, failed);
        retry->setObjectName(u"charityRetry_"_s + QString::number(tab));
        // Retry on one tab reloads all three, since a failed load clears all their lists.
        connect(retry, &QPushButton::clicked, this, [this] { startLoad(); });
        v->addWidget(retry, 0, Qt::AlignHCenter);
    }
    states->addWidget(failed);
    auto* empty = new QWidget(states); // 2: nothing to show
    {
        auto* v = new QVBoxLayout(empty);
        v->addStretch();
        auto* icon = new QLabel(empty);
        icon->setPixmap(
            Icons::icon(u"inbox"_s, ThemeData::of(this).colors.textSecondary).pixmap(80, 80));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        auto* text = new QLabel(emptyText, empty);
        text->setObjectName(u"charityEmpty_"_s + QString::number(tab));
        text->setAlignment(Qt::AlignCenter);
        v->addWidget(text);
        v->addStretch();
    }
    states->addWidget(empty);
    auto* list = new LazyList(LazyList::Mode::Vertical, states); // 3: the cards
    list->setObjectName(u"charityCards_"_s + QString::number(tab));
    list->setSpacing(12);
    list->setEstimatedExtent(380);
    // The list holds no items itself: both callbacks read m_lists when they are called. Whoever
    // changes the number of rows must therefore tell the view, by reset() after a replacement or
    // insertRows() after an append.
    list->setDelegate([this, tab] { return int(m_lists[tab].size()); },
                      [this, tab](int index) -> QWidget* {
                          const CharityItem& item = m_lists[tab].at(index);
                          CharityCard::Options options;
                          options.service = m_services.charity;
                          // Looked up when the card is built, so a card made later, after
                          // scrolling or on another tab, starts with the current mark.
                          options.interested = m_interests.contains(item.id);
                          options.openLink = m_services.openLink;
                          // A mark made on one tab holds on the others (an urgent donation
                          // stands on two).
                          options.afterInterestChange = [this](const CharityItem& changed,
                                                               bool interested) {
                              if (interested)
                                  m_interests.insert(changed.id);
                              else
                                  m_interests.remove(changed.id);
                              for (auto& list : m_lists)
                                  for (CharityItem& other : list)
                                      if (other.id == changed.id)
                                          other = changed;
                          };
                          auto* holder = new QWidget();
                          auto* v = new QVBoxLayout(holder);
                          v->setContentsMargins(12, 0, 12, 0);
                          v->addWidget(new CharityCard(item, std::move(options), holder));
                          return holder;
                      });
    // The signal may come while a page is under way or when nothing is left; loadMore() returns at
    // once in those cases.
    connect(list, &LazyList::nearEnd, this,
            [this, tab] { spawn(loadMore(tab), u"charity page"_s); });
    states->addWidget(list);
    m_states[tab] = states;
    m_views[tab] = list;
    return states;
}

// Brings the widgets in line with the members, so it is called after they change. Loading wins
// over a failure, and a failure over an empty list; all tabs share the first two states, while
// empty or cards is decided tab by tab.
void CharityPage::showState() {
    for (int tab = 0; tab < 3; ++tab) {
        QStackedWidget* states = m_states[tab];
        if (_loading)
            states->setCurrentIndex(0);
        else if (_loadFailed)
            states->setCurrentIndex(1);
        else if (m_lists[tab].isEmpty())
            states->setCurrentIndex(2);
        else {
            // The rows behind the view may have been replaced as a whole, so it is reset before it
            // is shown.
            m_views[tab]->reset();
            states->setCurrentIndex(3);
        }
    }
    m_statValues[0]->setText(QString::number(_stats.completed));
    m_statValues[1]->setText(QString::number(_stats.activeUsers));
    m_statValues[2]->setText(QString::number(_stats.thisWeek));
}

// Starts a load without waiting for it and without checking for one in progress. Overlapping loads
// are harmless to the lists because the newest ticket wins.
void CharityPage::startLoad() {
    spawn(_loadCharityItems(), u"charity lists"_s);
}

// Reads the first page of all three tabs, the user's marks and the statistics, then replaces the
// members in one go. Results gather in locals until the wait is over, so the page never shows half
// of one load and half of another. The loaded() signal follows both success and failure, but not a
// load that was overtaken or whose page has gone.
QCoro::Task<> CharityPage::_loadCharityItems() {
    QPointer self{this};
    // Taking a new ticket outdates any load or further page still waiting, which then leaves the
    // lists alone.
    const Generation::Ticket ticket = m_loads.next();
    _loading = true;
    showState();
    CharityService* service = m_services.charity;
    // Filter and user id are fixed here, before the first wait. The answers are then cached under
    // the choice they were asked for, even if something changes meanwhile.
    const CharityFilter filter = CharityRules::filterFor(_selectedCity, _selectedCategory);
    const QString uid = service->currentUserId();
    std::array<QList<CharityItem>, 3> lists;
    std::array<bool, 3> more{};
    QSet<QString> interests;
    CharityStats stats;
    QString failure;
    bool network = false;
    // The cache keys of the tabs whose fresh lists replace their copies.
    std::array<QString, 3> fresh;
    try {
        OfflineService& offline = OfflineService::instance();
        const QList<CharityItem> none;
        // A call that starts after its page went (a connectivity check can outlive both the
        // page and its service) asks nothing.
        const auto gone = [self] {
            if (!self)
                throw CancelledError();
        };
        // The callables and fallback values are named locals, not temporaries, so they live in
        // this coroutine's frame until the five reads have been awaited.
        std::function<QCoro::Task<QList<CharityItem>>()> donations = [gone, service, filter] {
            gone();
            return service->getDonationItems(filter, 0, kPageSize);
        };
        std::function<QCoro::Task<QList<CharityItem>>()> requests = [gone, service, filter] {
            gone();
            return service->getRequestItems(filter, 0, kPageSize);
        };
        std::function<QCoro::Task<QList<CharityItem>>()> urgent = [gone, service, filter] {
            gone();
            return service->getUrgentItems(filter, 0, kPageSize);
        };
        std::function<QCoro::Task<QSet<QString>>()> marks = [gone, service] {
            gone();
            return service->getUserInterestIds();
        };
        std::function<QCoro::Task<CharityStats>()> counts = [gone, service] {
            gone();
            return service->getCharityStats();
        };
        const QSet<QString> noMarks;
        const CharityStats zero;
        // The five reads go out together (tasks run eagerly up to their first wait) and are
        // awaited in turn: the first card waits for the slowest of them, not for their sum.
        // Each ends in its fallback rather than throwing, so all are awaited before returning.
        auto donationsRead = offline.safeApiCall(donations, none, 2);
        auto requestsRead = offline.safeApiCall(requests, none, 2);
        auto urgentRead = offline.safeApiCall(urgent, none, 2);
        auto marksRead = offline.safeApiCall(marks, noMarks, 1);
        auto statsRead = offline.safeApiCall(counts, zero, 1);
        // After the reads are on their way: the sound's first use can take a while.
        SoundService::instance().playRefreshSound();
        lists[Donations] = co_await donationsRead;
        lists[Requests] = co_await requestsRead;
        lists[Urgent] = co_await urgentRead;
        interests = co_await marksRead;
        stats = co_await statsRead;
        // An overtaken load leaves _loading as it is: the newer load set it and will clear it.
        if (!self || !ticket)
            co_return;
        // A full first page promises more; a copy from the cache is all there is.
        for (int tab = 0; tab < 3; ++tab)
            more[tab] = lists[tab].size() == kPageSize;
        // An empty answer (none, or a fallback) shows the last good copy of this user and
        // filter; a full one replaces it once the lists are shown.
        for (int tab = 0; tab < 3; ++tab) {
            const QString key = CharityRules::cacheKey(cacheBase(Tab(tab)), filter) + u'_' + uid;
            if (!lists[tab].isEmpty()) {
                fresh[tab] = key;
                continue;
            }
            // Caught here, tab by tab: in the outer handler one unreadable copy would turn the
            // whole load into a failure and throw away the good lists of the other tabs.
            try {
                lists[tab] = fromCache(OfflineCacheService::loadJson(key));
            } catch (const std::exception& e) {
                qCDebug(lcCharity) << "charity cache not used:" << e.what();
            }
        }
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
        network = ErrorUtils::isNetworkError(&e);
    }
    // An exception jumps past the check above, so page and ticket are tested again before any
    // member is touched.
    if (!self || !ticket)
        co_return;
    _loading = false;
    if (!failure.isEmpty()) {
        qCDebug(lcCharity) << "CharityPage._loadCharityItems error: " << failure;
        _loadFailed = true;
        // Old cards do not stay up behind a failure. The offsets and the promise of more go with
        // them, so no further page can be appended to a list that is no longer there.
        for (auto& list : m_lists)
            list.clear();
        m_more = {};
        m_read = {};
        SnackBarOptions bar;
        bar.background = ThemeData::of(this).colors.error;
        bar.textColor = Qt::white;
        showSnackBar(this,
                     network ? u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s
                             : u"حدث خطأ أثناء تحميل البيانات."_s,
                     bar);
    } else {
        _loadFailed = false;
        // The sizes are taken before the move below empties the local lists. They become the
        // offsets at which loadMore() goes on.
        for (int tab = 0; tab < 3; ++tab)
            m_read[tab] = int(lists[tab].size());
        m_lists = std::move(lists);
        m_more = more;
        m_interests = std::move(interests);
        _stats = stats;
    }
    showState();
    // The copies are written after the lists are built: the preference file is written whole
    // on every change, which the first card need not wait for.
    if (failure.isEmpty()) {
        for (int tab = 0; tab < 3; ++tab) {
            // A tab filled from the cache, or empty, has no key here and keeps its stored copy
            // untouched.
            if (fresh[tab].isEmpty())
                continue;
            try {
                // Reads m_lists because the local lists have been moved from. Each save has its
                // own handler, so one that fails does not stop the others or the loaded() signal.
                OfflineCacheService::saveJson(fresh[tab], QJsonValue(toCache(m_lists[tab])));
            } catch (const std::exception& e) {
                qCDebug(lcCharity) << "charity list not cached:" << e.what();
            }
        }
        try {
            OfflineCacheService::saveJson(kStatsCache + u'_' + uid, QJsonValue(_stats.toJson()));
        } catch (const std::exception& e) {
            qCDebug(lcCharity) << "charity statistics not cached:" << e.what();
        }
    }
    Q_EMIT loaded();
}

// Reads the next page of one tab and appends the items not yet shown. For example, with 20 rows
// read and shown, a page of 20 that repeats 3 of them adds 17 at row 20, and the next offset is
// 40, not 37.
QCoro::Task<> CharityPage::loadMore(Tab tab) {
    if (_loading || _loadFailed || !m_more[tab] || m_loadingMore[tab])
        co_return;
    QPointer self{this};
    // A full load started meanwhile makes this page stale.
    const Generation::Ticket ticket = m_loads.current();
    // Set before the wait, so that another nearEnd for this tab returns at the guard instead of
    // reading the same offset twice.
    m_loadingMore[tab] = true;
    CharityService* service = m_services.charity;
    const CharityFilter filter = CharityRules::filterFor(_selectedCity, _selectedCategory);
    const int offset = m_read[tab];
    QList<CharityItem> page;
    bool failed = false;
    try {
        if (tab == Donations)
            page = co_await service->getDonationItems(filter, offset, kPageSize);
        else if (tab == Requests)
            page = co_await service->getRequestItems(filter, offset, kPageSize);
        else
            page = co_await service->getUrgentItems(filter, offset, kPageSize);
    } catch (const std::exception& e) {
        failed = true;
        qCDebug(lcCharity) << "a further charity page failed:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    // Cleared before the checks below, or a stale or failed page would block this tab from reading
    // on. After a failure m_more and m_read are unchanged, so the next nearEnd asks for the same
    // page again.
    m_loadingMore[tab] = false;
    if (!ticket || failed)
        co_return;
    // When the total is an exact multiple of 20, one further read comes back empty and ends the
    // list here.
    m_more[tab] = page.size() == kPageSize;
    // Counts the rows read, repeats included, because the offset refers to the server's list and
    // not to the cards shown.
    m_read[tab] = offset + int(page.size());
    QSet<QString> shown;
    for (const CharityItem& item : std::as_const(m_lists[tab]))
        shown.insert(item.id);
    const int at = int(m_lists[tab].size());
    for (const CharityItem& item : std::as_const(page)) {
        if (!shown.contains(item.id))
            m_lists[tab].append(item);
    }
    // The view is told only of the appended rows, with no reset of those already there. If all
    // rows were repeats, the next page is asked for directly; m_read has moved on, so this ends at
    // the first short page.
    if (m_lists[tab].size() > at)
        m_views[tab]->insertRows(at, int(m_lists[tab].size()) - at);
    else if (m_more[tab])
        // Nothing new to show: the list does not grow, so its end would not ask again.
        spawn(loadMore(tab), u"charity page"_s);
}

// Returns the tile without a parent; the caller must give it one. The action is tied to the tile
// and goes with it.
QWidget* CharityPage::_buildActionButton(const QString& title, const QString& subtitle,
                                         const QString& icon, const QColor& colour,
                                         std::function<void()> action) {
    auto* tile = new QPushButton();
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(120);
    // HexArgb is needed for the see-through fill (0.1) and border (0.3), as the default name()
    // leaves out the alpha.
    tile->setStyleSheet(
        u"QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF(), 0.1)
                .name(QColor::HexArgb),
            QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF(), 0.3)
                .name(QColor::HexArgb)));
    auto* v = new QVBoxLayout(tile);
    auto* mark = new QLabel(tile);
    mark->setPixmap(Icons::icon(icon, colour).pixmap(36, 36));
    mark->setAlignment(Qt::AlignCenter);
    // The labels let the mouse through, so the whole tile reacts as one button.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(mark);
    auto* t = boldLabel(title, 15, tile);
    t->setAlignment(Qt::AlignCenter);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    t->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
    v->addWidget(t);
    auto* s = new QLabel(subtitle, tile);
    s->setAlignment(Qt::AlignCenter);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->addWidget(s);
    connect(tile, &QPushButton::clicked, tile, std::move(action));
    return tile;
}

void CharityPage::_showAddCharityDialog() {
    auto* content = new QWidget();
    content->setObjectName(u"charityAddSheet"_s);
    // The sheet is not a child of the page when it is built, so it sets its own direction.
    content->setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(16, 8, 16, 16);
    auto* title = boldLabel(u"ماذا تريد أن تفعل؟"_s, 18, content);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    QPointer<CharityPage> self{this};
    // Closes the sheet before opening the add page. The page is held by a QPointer, so a tap after
    // it has gone opens nothing.
    const auto open = [self, content](CharityType type) {
        if (ModalRoute* route = ModalRoute::enclosing(content))
            route->close();
        if (self)
            spawn(self->_openAddCharity(type), u"add charity"_s);
    };
    QWidget* give = _buildActionButton(
        u"أريد التبرع"_s, u"عرض شيء للتبرع"_s, u"volunteer_activism"_s,
        charity::colour(CharityType::donation), [open] { open(CharityType::donation); });
    give->setObjectName(u"charityAddDonation"_s);
    give->setParent(content);
    row->addWidget(give, 1);
    QWidget* ask = _buildActionButton(u"أحتاج مساعدة"_s, u"طلب المساعدة"_s, u"help_outline"_s,
                                      charity::colour(CharityType::request),
                                      [open] { open(CharityType::request); });
    ask->setObjectName(u"charityAddRequest"_s);
    ask->setParent(content);
    row->addWidget(ask, 1);
    v->addLayout(row);
    showBottomSheet(this, content);
}

// Opens the add page, waits until it closes and then reloads. The result is not looked at, so the
// lists are read again even if nothing was added.
QCoro::Task<> CharityPage::_openAddCharity(CharityType type) {
    QPointer self{this};
    auto* page = new AddCharityPage(type, m_services);
    const PageResult closed = Navigator::of(this).push(page);
    co_await closed;
    if (!self)
        co_return;
    co_await _loadCharityItems();
}

// Reloads after the settings close, in the same way as _openAddCharity().
QCoro::Task<> CharityPage::_openSettings() {
    QPointer self{this};
    auto* page = new CharitySettingsPage(m_services);
    const PageResult closed = Navigator::of(this).push(page);
    co_await closed;
    if (!self)
        co_return;
    co_await _loadCharityItems();
}

void CharityPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize can arrive before the constructor has made the button.
    if (!m_add)
        return;
    // No layout sizes the button, so it takes its own preferred size first; the position below
    // depends on that height. On a page 800 high, a button of 48 lands at 800 - 48 - 24 = 728.
    m_add->adjustSize();
    // The floating button sits at the bottom corner of the reading end (left in RTL).
    m_add->move(24, height() - m_add->height() - 24);
    m_add->raise();
}

} // namespace halvio
