/*
 * Runs the jobs screen: it owns the state that its four tabs show, loads it from the services and
 * carries out the actions the tabs ask for. Tabs read the page's fields and rebuild on
 * stateChanged, while profilesChanged reports changes to the search results. Work runs in
 * coroutines on the page's thread, so after a wait each one checks through a QPointer that the
 * page still exists before touching it. Changes to the own profile or a request go to the service
 * first and are then read back by reloadOwnSide. Searches carry a ticket, so the answer to an
 * outdated search is dropped.
 */
#include "app/charity_jobs/jobs/new_job_seekers_page.h"

#include "app/charity_jobs/jobs/create_professional_profile_page.h"
#include "app/charity_jobs/jobs/job_categories_tab.h"
#include "app/charity_jobs/jobs/job_filter_sheet.h"
#include "app/charity_jobs/jobs/job_requests_tab.h"
#include "app/charity_jobs/jobs/job_search_tab.h"
#include "app/charity_jobs/jobs/job_settings_page.h"
#include "app/charity_jobs/jobs/jobs_rules.h"
#include "app/charity_jobs/jobs/my_professional_profile_tab.h"
#include "app/charity_jobs/jobs/profile_details_sheet.h"
#include "app/charity_jobs/jobs/strict_row.h"
#include "app/core/error_utils.h"
#include "app/core/screen_opener.h"
#include "app/core/user_facing_error.h"
#include "app/core/user_settings_api.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/sound/sound_service.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/tab_swipe.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::jobs {

// Names under which the lists are kept on the device; with another text, copies saved earlier are
// no longer found.
const QString NewJobSeekersPage::kCategoriesCache = u"jobs_categories_cache"_s;
const QString NewJobSeekersPage::kProfilesCache = u"jobs_profiles_cache"_s;

namespace {

// Green stands for success or an available profile, orange for a refusal or an unavailable
// profile, red for a failure or waiting requests.
const QColor kGreen{QRgb(0x4CAF50)};
const QColor kOrange{QRgb(0xFF9800)};
const QColor kRed{QRgb(0xF44336)};

// The tab's icon with a small dot at its top corner (none when `dot` is invalid).
QIcon markedIcon(const QString& name, const QColor& color, const QColor& dot) {
    QPixmap pixmap = Icons::pixmap(name, color, 22, 2.0);
    if (dot.isValid()) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(pixmap.width() - 18, 0, 16, 16));
    }
    return QIcon(pixmap);
}

// Fails a guarded call once its page is gone, so a retry never reaches a released service.
class PageClosed : public std::exception {
public:
    const char* what() const noexcept override { return "the jobs page closed"; }
};

// The error's text as shown after a prefix, without the "Exception: " a text form may carry.
QString shownError(const std::exception& e) {
    // The text is removed wherever it occurs, not just at the start: "Exception: no route" becomes
    // "no route".
    return ErrorUtils::errorText(e).remove(u"Exception: "_s);
}

} // namespace

// m_options has to be initialised before m_service and m_userSettings, which are built from it,
// because `options` itself is moved from by then.
NewJobSeekersPage::NewJobSeekersPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_service(m_options.service->ownedBy(this))
    , m_userSettings(m_options.settings->ownedBy(this)) {
    setObjectName(u"newJobSeekersPage"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 0);
    auto* title = new QLabel(u"الوظائف"_s, bar);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.3);
    title->setFont(tf);
    barRow->addWidget(title);
    barRow->addStretch();
    m_settingsButton = new QToolButton(bar);
    m_settingsButton->setObjectName(u"jobsSettingsButton"_s);
    m_settingsButton->setToolTip(u"الإعدادات"_s);
    m_settingsButton->setAccessibleName(u"الإعدادات"_s);
    m_settingsButton->setAutoRaise(true);
    m_settingsButton->setIconSize(QSize(24, 24));
    connect(m_settingsButton, &QToolButton::clicked, this,
            [this] { spawn(_showSettingsDialog(), u"job settings"_s); });
    barRow->addWidget(m_settingsButton);
    column->addWidget(bar);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(u"jobsTabs"_s);
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(true);
    m_tabs->setIconSize(QSize(20, 20));
    // The labels, the widgets added to the stack below and the tab constants such as MyProfileTab
    // must share one order, since a bare index links them.
    for (const QString& label : {u"البحث"_s, u"الفئات"_s, u"ملفي المهني"_s, u"الطلبات"_s})
        m_tabs->addTab(label);
    column->addWidget(m_tabs);

    m_stack = new QStackedWidget(this);
    m_searchTab = new JobSearchTab(this, m_stack);
    m_categoriesTab = new JobCategoriesTab(this, m_stack);
    m_myProfileTab = new MyProfessionalProfileTab(this, m_stack);
    m_requestsTab = new JobRequestsTab(this, m_stack);
    m_stack->addWidget(m_searchTab);
    m_stack->addWidget(m_categoriesTab);
    m_stack->addWidget(m_myProfileTab);
    m_stack->addWidget(m_requestsTab);
    column->addWidget(m_stack, 1);
    TabSwipe::attach(m_stack, m_tabs);
    // Connected after the tabs are added: adding the first one already emits currentChanged, and
    // refreshShell needs the floating button, which is created further down.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        refreshShell();
    });

    // The button is in no layout, so that it can float over the tabs; placeFloatingButton has to
    // position it again after each change of size or text.
    m_fab = new QPushButton(this);
    m_fab->setObjectName(u"jobsProfileFab"_s);
    m_fab->setCursor(Qt::PointingHandCursor);
    connect(m_fab, &QPushButton::clicked, this,
            [this] { spawn(_showCreateProfileDialog(), u"profile editor"_s); });

    // Being single-shot, the timer fires once after the last restart, so a burst of typing leads
    // to one search.
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(m_options.searchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this,
            [this] { spawn(_loadProfiles(true), u"job search"_s); });
    connect(this, &NewJobSeekersPage::stateChanged, this, &NewJobSeekersPage::refreshShell);
    // No signal has been sent yet, so the first icons and button text are set by hand.
    refreshShell();
}

NewJobSeekersPage::~NewJobSeekersPage() = default;

void NewJobSeekersPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget gets a show event each time it reappears; the flag limits the automatic load to the
    // first one.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the full load and, beside it, the settings.
    QTimer::singleShot(0, this, [this] {
        spawn(_loadInitialData(), u"jobs load"_s);
        spawn(_loadJobSeekerSettings(), u"job settings load"_s);
    });
}

void NewJobSeekersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void NewJobSeekersPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icons are drawn in the palette's text colours, so they must be made anew when the
    // palette changes.
    if (event->type() == QEvent::PaletteChange)
        refreshShell();
}

int NewJobSeekersPage::currentTab() const {
    return m_tabs->currentIndex();
}

// The second argument is ignored. The tab bar's currentChanged signal moves the stack, and nothing
// happens when the index is already current.
void NewJobSeekersPage::setCurrentTab(int index, bool) {
    m_tabs->setCurrentIndex(index);
}

int NewJobSeekersPage::pendingRequestCount() const {
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
                             [](const ContactRequest& r) { return r.isPending(); }));
}

bool NewJobSeekersPage::isRepresented(const JobCategory& category) const {
    // Looks only at the results loaded so far, so the answer depends on the current filters and on
    // how many pages have been fetched. Profiles without a category never match.
    return std::any_of(m_profiles.cbegin(), m_profiles.cend(), [&](const ProfessionalProfile& p) {
        return p.categoryId && *p.categoryId == category.id;
    });
}

// Derives icons, dots and the floating button entirely from the current state, so it can be called
// at any time after construction and any number of times.
void NewJobSeekersPage::refreshShell() {
    const QColor text = palette().color(QPalette::WindowText);
    m_settingsButton->setIcon(Icons::icon(u"settings"_s, text, 24));
    // No own profile gives an invalid colour and thus no dot; otherwise green means available and
    // orange not available.
    const QColor ownDot = m_ownProfile ? (m_ownProfile->isAvailable ? kGreen : kOrange) : QColor();
    const QColor requestDot = pendingRequestCount() > 0 ? kRed : QColor();
    m_tabs->setTabIcon(SearchTab, markedIcon(u"search"_s, text, {}));
    m_tabs->setTabIcon(CategoriesTab, markedIcon(u"category"_s, text, {}));
    m_tabs->setTabIcon(MyProfileTab, markedIcon(u"person"_s, text, ownDot));
    m_tabs->setTabIcon(RequestsTab, markedIcon(u"notifications"_s, text, requestDot));
    m_tabs->setTabToolTip(RequestsTab, requestDot.isValid() ? u"طلبات جديدة"_s : QString());
    m_fab->setVisible(currentTab() == MyProfileTab);
    m_fab->setText(m_ownProfile ? u"تعديل الملف"_s : u"إنشاء ملف مهني"_s);
    m_fab->setIcon(Icons::icon(m_ownProfile ? u"edit"_s : u"add"_s,
                               palette().color(QPalette::ButtonText), 20));
    // Comes last because the new text and icon change the button's size.
    placeFloatingButton();
}

void NewJobSeekersPage::placeFloatingButton() {
    if (!m_fab)
        return;
    m_fab->adjustSize();
    // The height is at least 44. On a left-to-right page of 400 by 700, a button hint of 120 by 36
    // becomes 120 by 44 and lands at x = 400 - 120 - 16 = 264 and y = 700 - 44 - 16 = 640.
    const QSize s = m_fab->sizeHint().expandedTo(QSize(0, 44));
    m_fab->resize(s);
    // The end side of a right-to-left page is its left.
    const int x = layoutDirection() == Qt::RightToLeft ? 16 : width() - s.width() - 16;
    m_fab->move(x, height() - s.height() - 16);
    m_fab->raise();
}

// Loads categories, own profile, requests and the first result page one after another. The first
// three wait in local variables and are published together at the end, while the results appear as
// soon as their own search finishes.
QCoro::Task<> NewJobSeekersPage::_loadInitialData() {
    QPointer<NewJobSeekersPage> self{this};
    // Set before the signal, so the tabs that redraw on it already see the page as loading.
    m_loading = true;
    Q_EMIT stateChanged();
    SoundService::instance().playRefreshSound();
    try {
        ProfessionalService* service = m_service.get();
        OfflineService& offline = OfflineService::instance();
        // The closure tests the page before it uses the raw service pointer, because the page
        // holds that service and the call may be started after the page is gone.
        std::function<QCoro::Task<QList<JobCategory>>()> loadCategories = [self, service] {
            if (!self)
                throw PageClosed();
            return service->getJobCategories();
        };
        const QList<JobCategory> noCategories;
        QCoro::Task<QList<JobCategory>> categoriesTask =
            offline.safeApiCall(std::move(loadCategories), noCategories, 2);
        QList<JobCategory> categories = co_await std::move(categoriesTask);
        // The wait may have outlasted the page, in which case `this` is dangling; leaving here
        // keeps the code below from touching members.
        if (!self)
            co_return;
        std::function<QCoro::Task<std::optional<ProfessionalProfile>>()> loadOwn = [self, service] {
            if (!self)
                throw PageClosed();
            return service->getCurrentUserProfile();
        };
        const std::optional<ProfessionalProfile> noProfile;
        QCoro::Task<std::optional<ProfessionalProfile>> ownTask =
            offline.safeApiCall(std::move(loadOwn), noProfile, 1);
        std::optional<ProfessionalProfile> own = co_await std::move(ownTask);
        if (!self)
            co_return;
        std::function<QCoro::Task<QList<ContactRequest>>()> loadRequests = [self, service] {
            if (!self)
                throw PageClosed();
            return service->getIncomingRequests();
        };
        const QList<ContactRequest> noRequests;
        QCoro::Task<QList<ContactRequest>> requestsTask =
            offline.safeApiCall(std::move(loadRequests), noRequests, 1);
        QList<ContactRequest> requests = co_await std::move(requestsTask);
        if (!self)
            co_return;
        // Handles its own errors, so a failed search does not abort this load and the data already
        // fetched is still published.
        co_await _loadProfiles(true);
        if (!self)
            co_return;
        // An empty list is treated as no answer and filled from the device's copy. A list with
        // rows replaces that copy, so an empty answer never wipes it.
        if (categories.isEmpty()) {
            if (const auto cached = OfflineCacheService::loadJson(kCategoriesCache);
                cached && cached->isArray()) {
                // A cached row that does not convert is left out, the others stay.
                for (const QJsonValue& member : cached->toArray()) {
                    try {
                        if (member.isObject())
                            categories.append(JobCategory::fromMap(member.toObject()));
                    } catch (const std::exception& e) {
                        qCDebug(lcJobs) << "cached category skipped:" << e.what();
                    }
                }
            }
        } else {
            QJsonArray rows;
            for (const JobCategory& c : std::as_const(categories))
                rows.append(c.toMap());
            // Saving is a side matter: a failure here, or for the profiles below, is logged and
            // the fetched data is still shown.
            try {
                OfflineCacheService::saveJson(kCategoriesCache, QJsonValue(rows));
            } catch (const std::exception& e) {
                qCDebug(lcJobs) << "categories not cached:" << e.what();
            }
        }
        QJsonArray cachedProfiles;
        for (const ProfessionalProfile& p : std::as_const(m_profiles))
            cachedProfiles.append(p.toMap());
        try {
            OfflineCacheService::saveJson(kProfilesCache, QJsonValue(cachedProfiles));
        } catch (const std::exception& e) {
            qCDebug(lcJobs) << "profiles not cached:" << e.what();
        }
        // There is no wait between these assignments and the signal, so listeners never see a mix
        // of old and new values.
        m_categories = std::move(categories);
        m_ownProfile = std::move(own);
        m_requests = std::move(requests);
        m_loading = false;
        Q_EMIT stateChanged();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Without this the tabs would stay on their placeholders. Categories, own profile and
        // requests keep what they held before the load.
        m_loading = false;
        qCDebug(lcJobs).noquote() << u"NewJobSeekersPage._loadInitialData error: "_s
                                  << ErrorUtils::errorText(e);
        Q_EMIT stateChanged();
        _showError(u"حدث خطأ أثناء تحميل البيانات. تحقق من اتصالك وحاول مجدداً."_s);
    }
}

// Reads back the own profile, and on demand the incoming requests, after a change on the server.
// It leaves m_loading alone, so the tabs keep their content meanwhile. Errors are caught and shown
// here, so a caller whose change has succeeded does not end up reporting that change as failed.
QCoro::Task<> NewJobSeekersPage::reloadOwnSide(bool requests) {
    QPointer<NewJobSeekersPage> self{this};
    ProfessionalService* service = m_service.get();
    OfflineService& offline = OfflineService::instance();
    try {
        std::function<QCoro::Task<std::optional<ProfessionalProfile>>()> loadOwn = [self, service] {
            if (!self)
                throw PageClosed();
            return service->getCurrentUserProfile();
        };
        const std::optional<ProfessionalProfile> noProfile;
        QCoro::Task<std::optional<ProfessionalProfile>> ownTask =
            offline.safeApiCall(std::move(loadOwn), noProfile, 1);
        std::optional<ProfessionalProfile> own = co_await std::move(ownTask);
        if (!self)
            co_return;
        if (requests) {
            std::function<QCoro::Task<QList<ContactRequest>>()> loadRequests = [self, service] {
                if (!self)
                    throw PageClosed();
                return service->getIncomingRequests();
            };
            const QList<ContactRequest> noRequests;
            QCoro::Task<QList<ContactRequest>> requestsTask =
                offline.safeApiCall(std::move(loadRequests), noRequests, 1);
            QList<ContactRequest> incoming = co_await std::move(requestsTask);
            if (!self)
                co_return;
            // Replaced only once both answers are in; the profile follows without a wait, and one
            // signal covers the two.
            m_requests = std::move(incoming);
        }
        m_ownProfile = std::move(own);
        Q_EMIT stateChanged();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcJobs).noquote() << u"NewJobSeekersPage reload of the own side failed: "_s
                                  << ErrorUtils::errorText(e);
        _showError(u"حدث خطأ أثناء تحميل البيانات. تحقق من اتصالك وحاول مجدداً."_s);
    }
}

// Results change through here so that profilesChanged is sent with them; its argument tells
// listeners whether the list was replaced or extended.
void NewJobSeekersPage::setProfiles(QList<ProfessionalProfile> list, bool reset) {
    if (reset)
        m_profiles = std::move(list);
    else
        m_profiles.append(list);
    Q_EMIT profilesChanged(reset);
}

// Fetches one page of results. With `reset` it starts a new search from the first page; otherwise
// it adds the next page to the list, or does nothing once the end is known.
QCoro::Task<> NewJobSeekersPage::_loadProfiles(bool reset) {
    QPointer<NewJobSeekersPage> self{this};
    if (reset) {
        // A delayed search still waiting would only repeat this one, as the typed text is already
        // in m_filters.
        m_searchDelay.stop();
        m_page = 0;
        m_hasMore = true;
        // Clears the old hits at once, so they do not stand under new filters while the answer is
        // on its way.
        setProfiles({}, true);
    }
    if (!m_hasMore)
        co_return;
    // A reset starts a new search; a next page belongs to the search running now.
    const Generation::Ticket ticket = reset ? m_searches.next() : m_searches.current();
    m_loadingMore = true;
    Q_EMIT stateChanged();
    ProfileSearch search;
    search.limit = ProfessionalService::kPageSize;
    search.searchQuery = m_filters.searchText;
    search.categoryId = m_filters.categoryId;
    search.city = m_filters.city;
    search.minExperience = m_filters.minExperience;
    search.maxExperience = m_filters.maxExperience;
    search.isAvailable = m_filters.isAvailable;
    // m_page counts the pages already received. If kPageSize were 20, the third request would go
    // out with m_page at 2 and an offset of 40.
    search.offset = m_page * ProfessionalService::kPageSize;
    try {
        QList<ProfessionalProfile> page = co_await m_service->searchProfiles(search);
        // A newer search has invalidated the ticket, so this answer is dropped. m_loadingMore
        // stays as it is because it now belongs to that newer search.
        if (!self || !ticket)
            co_return;
        // A full page suggests that more follow, a shorter one is the last. If the total is an
        // exact multiple, one extra request returns nothing and ends the paging: with pages of 20
        // and 40 hits, the answers hold 20, 20 and 0.
        m_hasMore = page.size() == ProfessionalService::kPageSize;
        // Counted only after success, so that the next offset matches the rows received.
        ++m_page;
        m_loadingMore = false;
        setProfiles(std::move(page), reset);
        Q_EMIT stateChanged();
    } catch (const std::exception& e) {
        if (!self || !ticket)
            co_return;
        m_loadingMore = false;
        // A failed page ends the paging until the next search, so the list does not retry it
        // at every scroll.
        m_hasMore = false;
        qCDebug(lcJobs).noquote() << u"NewJobSeekersPage._loadProfiles error: "_s
                                  << ErrorUtils::errorText(e);
        // No rows were added; the signal lets the list react to the end of the paging without
        // starting over.
        Q_EMIT profilesChanged(false);
        Q_EMIT stateChanged();
        _showError(u"حدث خطأ أثناء تحميل النتائج. تحقق من اتصالك وحاول مجدداً."_s);
    }
}

void NewJobSeekersPage::_onSearch(const QString& text) {
    // Stored at once, before the delay ends, so a search started meanwhile by a category or filter
    // already uses the new text.
    m_filters.searchText = text;
    m_searchDelay.start();
}

void NewJobSeekersPage::_onCategorySelected(const std::optional<QString>& categoryId) {
    // An empty value removes the category from the search. The signal goes out before the search,
    // so the tabs show the choice straight away.
    m_filters.categoryId = categoryId;
    Q_EMIT stateChanged();
    spawn(_loadProfiles(true), u"job search"_s);
}

void NewJobSeekersPage::_showAdvancedFilters() {
    BottomSheetOptions options;
    options.heightFraction = 0.7;
    showBottomSheet(this, new JobFilterSheet(this), options);
}

// Takes no values: whoever calls it must have written the new ones into m_filters first.
void NewJobSeekersPage::applyFilters() {
    spawn(_loadProfiles(true), u"job search"_s);
}

void NewJobSeekersPage::resetFilters() {
    // The typed search text is deliberately absent from this list: it stays and still narrows the
    // new search.
    m_filters.categoryId.reset();
    m_filters.city.reset();
    m_filters.minExperience.reset();
    m_filters.maxExperience.reset();
    m_filters.isAvailable.reset();
    Q_EMIT stateChanged();
    spawn(_loadProfiles(true), u"job search"_s);
}

void NewJobSeekersPage::_showProfileDetails(const ProfessionalProfile& profile) {
    // The view count runs on its own, so a slow or failing call does not hold up the sheet.
    spawn(m_service->incrementProfileViews(profile.id), u"profile view"_s);
    BottomSheetOptions options;
    options.heightFraction = 0.7;
    options.minDragFraction = 0.5;
    options.maxDragFraction = 0.95;
    options.maxHeightFraction = 0.95;
    showBottomSheet(this, new ProfileDetailsSheet(this, profile), options);
}

// The parameters are taken by value because a coroutine may outlive its caller's variables. A
// contact type other than these two does nothing.
QCoro::Task<> NewJobSeekersPage::_sendContactRequest(ProfessionalProfile profile,
                                                     QString contactType) {
    if (contactType == u"job_offer")
        co_await _startChatWithProfile(std::move(profile));
    else if (contactType == u"networking")
        co_await _sendProfessionalEmail(std::move(profile));
}

QCoro::Task<> NewJobSeekersPage::_startChatWithProfile(ProfessionalProfile profile) {
    QPointer<NewJobSeekersPage> self{this};
    // The checks run from general to particular: signed in, not writing to oneself, chat
    // available. Each ends with its own message before a service is called.
    const auto me = currentUserId();
    if (!me) {
        showMessage(u"يجب تسجيل الدخول أولاً"_s, kRed);
        co_return;
    }
    // Compared as UUIDs, so differences in letter case or braces do not hide that both ids are the
    // same.
    if (QUuid::fromString(profile.userId) == QUuid::fromString(*me)) {
        showMessage(u"لا يمكنك مراسلة نفسك"_s, kOrange);
        co_return;
    }
    if (!m_options.getOrCreateChat || !m_options.chatPage) {
        ScreenOpener::showNotAvailable(this, u"المحادثة"_s);
        co_return;
    }
    // The contact is counted before the chat page is built, so if either call fails, the report is
    // shown and no page opens.
    const ReportedStep step = [this, self, profile]() -> QCoro::Task<> {
        const QString userId = profile.userId;
        const QString chatId = co_await m_options.getOrCreateChat(userId);
        if (!self)
            co_return;
        co_await m_service->incrementContactCount(profile.id);
        if (!self)
            co_return;
        QWidget* page = m_options.chatPage(chatId, profile.userId, profile.fullName, QString());
        // An open details sheet is closed first, so it does not remain when the user comes back
        // from the chat.
        if (QWidget* sheet = findChild<ProfileDetailsSheet*>())
            closeSheet(sheet);
        Navigator::of(this).push(page);
    };
    const FailureReport report = [this](const std::exception& e) {
        showMessage(u"فشل في فتح المحادثة: "_s + shownError(e), kRed);
    };
    co_await reported(u"_startChatWithProfile"_s, step, report);
}

QCoro::Task<> NewJobSeekersPage::_sendProfessionalEmail(ProfessionalProfile profile) {
    QPointer<NewJobSeekersPage> self{this};
    // Missing and blank addresses get a message of their own, apart from the failure text used for
    // addresses that make no valid link.
    if (!profile.email || profile.email->trimmed().isEmpty()) {
        showMessage(u"لم يقم هذا المستخدم بإضافة بريد إلكتروني للتواصل المهني"_s, kOrange);
        co_return;
    }
    const QString failure = u"فشل في فتح تطبيق البريد الإلكتروني."_s;
    // A link that is not one mail address, or that no mail program takes, fails like a refused
    // call.
    const QUrl link = JobsRules::mailLink(*profile.email, profile.fullName);
    // Validity is tested first, so an invalid link is never passed on. The fully encoded form
    // keeps non-ASCII letters of the subject and body percent-encoded. The contact is counted only
    // after the link was opened.
    if (!link.isValid() || !SafeLink::open(link.toString(QUrl::FullyEncoded), m_options.openLink)) {
        showMessage(failure, kRed);
        co_return;
    }
    const ReportedStep step = [this, self, profile]() -> QCoro::Task<> {
        co_await m_service->incrementContactCount(profile.id);
        if (!self)
            co_return;
        showMessage(u"تم فتح تطبيق البريد الإلكتروني"_s, kGreen);
    };
    co_await reported(u"_sendProfessionalEmail"_s, step, failure);
}

QCoro::Task<> NewJobSeekersPage::_respondToRequest(QString requestId, QString status) {
    QPointer<NewJobSeekersPage> self{this};
    const ReportedStep step = [this, self, requestId, status]() -> QCoro::Task<> {
        co_await m_service->respondToRequest(requestId, status);
        if (!self)
            co_return;
        // Reads the requests back too, so the red dot and the number of new requests follow the
        // answer just given.
        co_await reloadOwnSide(true);
        if (!self)
            co_return;
        // Any status other than "accepted" is announced as a rejection.
        if (status == u"accepted")
            showMessage(u"تم قبول الطلب"_s, kGreen);
        else
            showMessage(u"تم رفض الطلب"_s, kOrange);
    };
    co_await reported(u"_respondToRequest"_s, step, u"عذراً، حدث خطأ أثناء معالجة الطلب."_s);
}

QCoro::Task<> NewJobSeekersPage::_toggleAvailability() {
    const QString failure = u"تعذر تحديث حالة التوفر حالياً. حاول مرة أخرى لاحقاً."_s;
    if (!m_ownProfile) {
        _showError(failure);
        co_return;
    }
    QPointer<NewJobSeekersPage> self{this};
    // The target is fixed before the first wait, and both the call and the message use it.
    // Toggling m_ownProfile later would be wrong, since the reload has replaced it by the time the
    // message is shown.
    const bool value = !m_ownProfile->isAvailable;
    const ReportedStep step = [this, self, value]() -> QCoro::Task<> {
        co_await m_service->updateAvailability(value);
        if (!self)
            co_return;
        // Requests do not depend on this switch, so only the profile is read again.
        co_await reloadOwnSide(false);
        if (!self)
            co_return;
        showMessage(value ? u"تم تفعيل حالة التوفر"_s : u"تم إيقاف حالة التوفر"_s, kGreen);
    };
    co_await reported(u"_toggleAvailability"_s, step, failure);
}

QCoro::Task<> NewJobSeekersPage::_togglePrivacy() {
    const QString failure = u"تعذر تحديث إعدادات الخصوصية حالياً. حاول مرة أخرى لاحقاً."_s;
    if (!m_ownProfile) {
        _showError(failure);
        co_return;
    }
    QPointer<NewJobSeekersPage> self{this};
    // Works like the availability switch: the opposite of the loaded value is sent, and the page's
    // copy changes only through the reload.
    const bool value = !m_ownProfile->isPublic;
    const ReportedStep step = [this, self, value]() -> QCoro::Task<> {
        co_await m_service->updatePrivacy(value);
        if (!self)
            co_return;
        co_await reloadOwnSide(false);
        if (!self)
            co_return;
        showMessage(value ? u"الملف أصبح عاماً"_s : u"الملف أصبح خاصاً"_s, kGreen);
    };
    co_await reported(u"_togglePrivacy"_s, step, failure);
}

QCoro::Task<> NewJobSeekersPage::_showDeleteConfirmation() {
    QPointer<NewJobSeekersPage> self{this};
    ConfirmOptions options;
    options.title = u"تأكيد الحذف"_s;
    options.message = u"هل أنت متأكد من حذف ملفك المهني؟ لا يمكن التراجع عن هذا الإجراء."_s;
    options.confirmText = u"حذف"_s;
    options.objectName = u"jobsDeleteDialog"_s;
    options.confirmObjectName = u"jobsDeleteConfirm"_s;
    options.cancelObjectName = u"jobsDeleteCancel"_s;
    const bool yes = co_await confirm(this, options);
    // Cancelling the question and closing the page both end here without a call to the service.
    if (!self || !yes)
        co_return;
    co_await _deleteProfile();
}

QCoro::Task<> NewJobSeekersPage::_deleteProfile() {
    QPointer<NewJobSeekersPage> self{this};
    const ReportedStep step = [this, self]() -> QCoro::Task<> {
        co_await m_service->deleteProfile();
        if (!self)
            co_return;
        // The own profile is not cleared by hand; it takes whatever the service now returns, and
        // the tab and floating button follow from that.
        co_await reloadOwnSide(true);
        if (!self)
            co_return;
        showMessage(u"تم حذف الملف المهني بنجاح"_s, kGreen);
    };
    // The detail goes to the log; the user gets no guess about the database.
    const FailureReport report = [this](const std::exception&) {
        // Stays for 6000 ms, set explicitly here unlike in the other messages.
        showMessage(u"فشل حذف الملف المهني"_s, kRed, 6000);
    };
    co_await reported(u"_deleteProfile"_s, step, report);
}

QCoro::Task<> NewJobSeekersPage::_showCreateProfileDialog() {
    QPointer<NewJobSeekersPage> self{this};
    // Serves creating and editing alike: the editor gets the own profile if there is one, an empty
    // optional otherwise.
    auto* editor = new CreateProfessionalProfilePage(*m_options.service, m_ownProfile);
    const PageResult result = Navigator::of(this).push(editor);
    const QVariant saved = co_await result;
    // Only an answer of exactly true counts as saved; leaving the editor in another way skips the
    // reload.
    if (!self || saved != QVariant(true))
        co_return;
    co_await reloadOwnSide(false);
}

QCoro::Task<> NewJobSeekersPage::_loadJobSeekerSettings() {
    QPointer<NewJobSeekersPage> self{this};
    const ReportedStep step = [this, self]() -> QCoro::Task<> {
        UserSettingsApi* settings = m_userSettings.get();
        const JsonRow row = co_await settings->fetchSettings();
        if (!self)
            co_return;
        const QJsonObject map = row.map();
        // Read in order; a value of another kind stops the reading, keeping what came before.
        const auto read = [&map](const QString& key, bool fallback) {
            // A missing or null value takes the fallback, while a number or text throws. If
            // allow_direct_messages held 1, showEmail would already be updated and the four
            // settings from there on would keep their earlier values.
            const QJsonValue v = map.value(key);
            if (v.isUndefined() || v.isNull())
                return fallback;
            if (!v.isBool())
                throw RowError(key.toStdString() + " is not a boolean");
            return v.toBool();
        };
        // No setting takes this value, but it is still checked: a value that is not a boolean ends
        // the reading before any field has changed.
        read(u"show_phone_number"_s, true);
        m_settings.showEmail = read(u"show_email"_s, false);
        m_settings.allowDirectMessages = read(u"allow_direct_messages"_s, true);
        m_settings.notifyContactRequests = read(u"notify_contact_requests"_s, true);
        m_settings.notifyJobOffers = read(u"notify_job_offers"_s, true);
        m_settings.notifyProfileViews = read(u"notify_profile_views"_s, true);
        Q_EMIT stateChanged();
    };
    // Some fields may have changed before the failure, so the tabs are still told; the user sees
    // no message.
    const FailureReport report = [this](const std::exception&) { Q_EMIT stateChanged(); };
    co_await reported(u"_loadJobSeekerSettings"_s, step, report);
}

void NewJobSeekersPage::applySettingsResult(const QVariantMap& result) {
    // A key missing from the answer leaves its setting unchanged. These keys are spelled
    // differently from the stored ones, such as "showEmail" here and "show_email" there.
    const auto take = [&result](const QString& key, bool& into) {
        if (result.contains(key))
            into = result.value(key).toBool();
    };
    take(u"showEmail"_s, m_settings.showEmail);
    take(u"allowDirectMessages"_s, m_settings.allowDirectMessages);
    take(u"notifyContactRequests"_s, m_settings.notifyContactRequests);
    take(u"notifyJobOffers"_s, m_settings.notifyJobOffers);
    take(u"notifyProfileViews"_s, m_settings.notifyProfileViews);
}

QCoro::Task<> NewJobSeekersPage::_showSettingsDialog() {
    QPointer<NewJobSeekersPage> self{this};
    auto* page = new JobSettingsPage(m_settings);
    const PageResult result = Navigator::of(this).push(page);
    const QVariant answer = co_await result;
    // Leaving the settings page without a map as its answer changes and saves nothing.
    if (!self || answer.typeId() != QMetaType::QVariantMap)
        co_return;
    // The new values are in force before saving, because the save reads them from m_settings.
    applySettingsResult(answer.toMap());
    co_await _saveJobSeekerSettings();
}

QCoro::Task<> NewJobSeekersPage::_saveJobSeekerSettings() {
    QPointer<NewJobSeekersPage> self{this};
    // A snapshot taken before the first wait, so later changes to m_settings do not alter what is
    // being sent.
    const QJsonObject map{{u"show_email"_s, m_settings.showEmail},
                          {u"allow_direct_messages"_s, m_settings.allowDirectMessages},
                          {u"notify_contact_requests"_s, m_settings.notifyContactRequests},
                          {u"notify_job_offers"_s, m_settings.notifyJobOffers},
                          {u"notify_profile_views"_s, m_settings.notifyProfileViews}};
    UserSettingsApi* settings = m_userSettings.get();
    const ReportedStep step = [this, self, settings, map]() -> QCoro::Task<> {
        const UserSettingsApi::WriteOutcome outcome = co_await settings->updateSettings(map);
        if (!self)
            co_return;
        switch (outcome) {
        case UserSettingsApi::WriteOutcome::Written:
            showMessage(u"تم حفظ الإعدادات بنجاح"_s, kGreen);
            break;
        case UserSettingsApi::WriteOutcome::Queued:
            // Kept on the device and sent when the connection is back: not stored yet.
            showMessage(u"لا يوجد اتصال: ستُحفظ الإعدادات عند عودة الاتصال"_s, QColor());
            break;
        case UserSettingsApi::WriteOutcome::Refused:
            showMessage(u"فشل الحفظ"_s, kRed);
            // m_settings already holds the refused values, so the stored ones are loaded again to
            // replace them. A queued write keeps the new values instead.
            spawn(_loadJobSeekerSettings(), u"job settings reload"_s);
            break;
        }
    };
    co_await reported(u"_saveJobSeekerSettings"_s, step, u"فشل الحفظ"_s);
}

// Runs a step through runReported under a name that starts with the class. A step is a lambda
// coroutine whose captures live in the lambda object, so that object has to last until the
// coroutine ends; it is therefore passed by value and the run is awaited.
QCoro::Task<> NewJobSeekersPage::reported(QString what, ReportedStep step, FailureReport report) {
    const QString name = u"NewJobSeekersPage."_s + what;
    co_await runReported(this, lcJobs, name, std::move(step), std::move(report));
}

QCoro::Task<> NewJobSeekersPage::reported(QString what, ReportedStep step, QString failure) {
    // Turns a fixed text into a report for the other overload, for actions that show the user no
    // detail of the error.
    const FailureReport report = [this, failure](const std::exception&) { _showError(failure); };
    co_await reported(std::move(what), std::move(step), report);
}

void NewJobSeekersPage::_showError(const QString& text) {
    showMessage(text, kRed);
}

void NewJobSeekersPage::showMessage(const QString& text, const QColor& color, int ms) {
    // A page that is not on screen stays silent, so a coroutine that finishes late does not put
    // its message over another screen.
    if (!isVisible())
        return;
    SnackBarOptions options;
    options.durationMs = ms;
    // An invalid colour keeps the snack bar's default look, as for settings that are queued.
    if (color.isValid()) {
        options.background = color;
        options.textColor = Qt::white;
    }
    showSnackBar(this, text, options);
}

} // namespace halvio::jobs
