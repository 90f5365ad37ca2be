/*
 * Builds the app's shell: a top bar with tabs and badges, a stack of pages made on first use and,
 * in wide windows, a panel on either side of a bounded centre. Taps, swipes, sidebar choices and
 * notification links change a few selection fields (m_currentIndex, m_topTabIndex and three
 * flags), and refresh() paints bar, sidebar and badges from them. The narrow layout moves the page
 * stack directly, while on desktop refresh() derives the page through centrePage(). Backend work
 * arrives as callables in Services, so a shell can run without a root. Coroutines that use the
 * shell after an await check a QPointer first.
 */
#include "app/home/home_page.h"

#include "app/live/halvio_live_tv_page.h"
#include "app/live/live_look.h"
#include "app/live/tv_state.h"
#include "app/notes/notes_page.h"

#include "app/home/app_services.h"
#include "app/security/security_service.h"
#include "app/settings/messages_service.h"
#include "app/spaces/my_spaces_page.h"
#include "app/spaces/space_routes.h"

#include "app/accounts/confirm_and_sign_out.h"
#include "app/groups/group_screens.h"
#include "app/groups/group_service.h"
#include "app/home/home_api.h"
#include "app/home/home_logging.h"
#include "app/notifications/app_notification.h"
#include "app/notifications/notifications_stream.h"
#include "app/social_graph/sound_service.h"

#include "app/accounts/account_switcher_sheet.h"
#include "app/accounts/accounts_api.h"
#include "app/charity_jobs/charity/charity_page.h"
#include "app/chats_list/chats_list_screens.h"
#include "app/communities/community_invite_response_page.h"
#include "app/communities/community_routes.h"
#include "app/core/active_svg_icon.h"
#include "app/core/api_calls.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "app/feed/page/feed_content.h"
#include "app/home/deep_link_service.h"
#include "app/home/desktop_sidebar.h"
#include "app/home/home_account_panel.h"
#include "app/main_menu/main_menu_page.h"
#include "app/marketplace/marketplace_page.h"
#include "app/marriage/marriage_page.h"
#include "app/notifications/notification_tap_router.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_page.h"
#include "app/presence/presence_service.h"
#include "app/profiles/profile_page.h"
#include "app/real_estate/real_estate_page.h"
#include "app/settings/accounts_page.h"
#include "app/settings/app_settings_page.h"
#include "app/settings/change_password_page.h"
#include "app/settings/security_privacy_page.h"
#include "app/social_graph/social_graph_slots.h"
#include "app/tables/tables_page.h"
#include "platform/async/serial_queue.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
constexpr int kTopBarHeight = 120;
constexpr int kTabSlotWidth = 84;

// Buttons start out checkable because refresh() shows the selection through their checked state;
// those that merely open a page over the shell switch it off again.
QToolButton* makeButton(QWidget* parent, const QString& name, const QString& text,
                        const QString& tip = {}) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCheckable(true);
    return b;
}

// An icon centred on a button that keeps the button's object name and check state for tests.
ActiveSvgIcon* putIcon(QToolButton* button, const QString& name, int size) {
    // The text passed to makeButton() is cleared, or it would be painted underneath the icon.
    button->setText({});
    auto* icon =
        new ActiveSvgIcon(name, size, size, false, Qt::black, Qt::black, u"assets/icon"_s, button);
    icon->setObjectName(button->objectName() + u"_icon"_s);
    // The icon lies over the middle of the button, so mouse events pass through it and presses and
    // hover stay with the button.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* l = new QHBoxLayout(button);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(icon, 0, Qt::AlignCenter);
    // Leaves 6 pixels around the icon: a 22-pixel icon needs a button of 34 by 34, which fits the
    // 44 by 36 tabs, and the 32-pixel menu icon needs 44 by 44.
    button->setMinimumSize(size + 12, size + 12);
    return icon;
}

// Starts and stops of presence from successive shells run one after the other, never
// interleaved: a stop waits for the start before it. Kept for the whole process (never
// destroyed at exit, when nothing may be resumed any more).
SerialQueue& presenceOrder() {
    static SerialQueue* const order = new SerialQueue;
    return *order;
}

QCoro::Task<> nothingToDo() {
    co_return;
}

// A start may wait in the queue behind an earlier stop. The QPointer turns it into an empty step
// if the service has been destroyed by the time its turn comes.
QCoro::Task<> startPresenceOf(QPointer<PresenceService> presence) {
    if (presence)
        co_await presence->startPresenceService();
}

// The shared pointer is a parameter and so lives in the coroutine frame, which keeps the root and
// its presence service alive until the stop has finished.
QCoro::Task<> stopPresenceOf(std::shared_ptr<AppServices> root) {
    co_await root->presence().stopPresenceService();
}

// Runs one step in the shared queue. A step's exception ends here as a debug line, so callers see
// a task that completes normally whether or not presence could be changed.
QCoro::Task<> inPresenceOrder(std::function<QCoro::Task<>()> step) {
    try {
        auto queued = [step = std::move(step)] { return step(); };
        co_await presenceOrder().run(std::move(queued));
    } catch (const std::exception& e) {
        qCDebug(lcHome) << "presence step failed:" << ErrorUtils::errorText(e);
    }
}

QCoro::Task<bool> completeSignInLinkWithClient(supabase::SupabaseClient* client, QUrl link) {
    co_return co_await client->auth().handleIncomingLink(link);
}

// The title of the shared "not available yet" page a slot shows until its screen exists.
QString placeholderTitle(HomeSlot slot) {
    // Slots without a title here, such as Users or Marriage, give an empty string. fillSlot()
    // passes the result on as it is, so a new slot that can end up on the placeholder page needs a
    // case.
    switch (slot) {
    case HomeSlot::Videos:
        return u"الفيديوهات"_s;
    case HomeSlot::MySpaces:
        return u"المساحات"_s;
    case HomeSlot::Community:
        return u"المجتمع"_s;
    case HomeSlot::Marketplace:
        return u"السوق"_s;
    case HomeSlot::RealEstate:
        return u"العقارات"_s;
    case HomeSlot::JobSeekers:
        return u"البحث عن عمل"_s;
    case HomeSlot::Charity:
        return u"الصدقات"_s;
    case HomeSlot::Notes:
        return u"المذكرات"_s;
    case HomeSlot::Tables:
        return u"الجداول"_s;
    case HomeSlot::Notifications:
        return u"الإشعارات"_s;
    case HomeSlot::Settings:
        return u"الإعدادات"_s;
    case HomeSlot::Search:
        return u"بحث"_s;
    case HomeSlot::Chats:
        return u"الرسائل"_s;
    default:
        return {};
    }
}

// The home slot of a main-menu section.
HomeSlot sectionSlot(MainMenuSection section) {
    switch (section) {
    case MainMenuSection::Spaces:
        return HomeSlot::MySpaces;
    case MainMenuSection::Community:
        return HomeSlot::Community;
    case MainMenuSection::Users:
        return HomeSlot::Users;
    case MainMenuSection::Marketplace:
        return HomeSlot::Marketplace;
    case MainMenuSection::RealEstate:
        return HomeSlot::RealEstate;
    case MainMenuSection::Jobs:
        return HomeSlot::JobSeekers;
    case MainMenuSection::Marriage:
        return HomeSlot::Marriage;
    case MainMenuSection::Charity:
        return HomeSlot::Charity;
    case MainMenuSection::Notes:
        return HomeSlot::Notes;
    case MainMenuSection::Tables:
        return HomeSlot::Tables;
    }
    // Reached by a value that has no case above. Since the switch has no default label, the
    // compiler can warn when a new section is left without a slot.
    return HomeSlot::Moments;
}

// The settings page shown as the shell's own page: it has nowhere to go back to.
QWidget* settingsSlotPage(AppServices& root, QWidget* parent) {
    AppSettingsPage::Options options;
    options.screens = root.settingsScreens();
    // Read from options.screens, so the screens must be assigned first.
    options.settings = options.screens.userSettings;
    options.api = &root.settingsApi();
    options.signOut = [accounts = &root.accounts()] { return accounts->signOut(); };
    auto* page = new AppSettingsPage(std::move(options), parent);
    page->setBackVisible(false);
    return page;
}

// Returns true only when the call came back without throwing. markReadThenClear() clears the badge
// on true alone, so a failed call leaves the number standing.
QCoro::Task<bool> markAllNotificationsOf(NotificationsApi* notifications) {
    co_await notifications->markAllAsRead();
    co_return true;
}

} // namespace

// Binds the shell's callables to one root, mostly through raw pointers to the root's members. They
// stay valid because stopPresence holds a shared pointer to that root for as long as the Services
// value exists. For the same reason the root must already be owned by a shared_ptr:
// shared_from_this() throws otherwise.
HomePage::Services HomePage::backendServices(AppServices& root) {
    Services s;
    s.root = &root;
    s.tvCount = &root.tv().count();
    s.counters.loaders = HomeCounters::backendLoaders(root.homeApi());
    // The badge counts what the notifications tab lists.
    NotificationsApi* notifications = &root.notifications();
    s.counters.loaders.unreadNotifications = [notifications] {
        return notifications->unreadNotificationsCount();
    };
    s.markNotificationsRead = [notifications] { return markAllNotificationsOf(notifications); };
    // The session is the root's client's, whichever client that is.
    supabase::SupabaseClient* client = &root.client();
    s.hasSession = [client] { return bool(client->auth().currentSession()); };
    // A snapshot taken once, which decides on timers, presence and live updates for this shell's
    // whole life. hasSession itself asks the client anew at each call, as the group invitation
    // needs.
    s.counters.signedIn = s.hasSession();
    s.completeSignInLink = [client](QUrl link) {
        return completeSignInLinkWithClient(client, std::move(link));
    };
    GroupService* groups = &root.groups();
    s.acceptInviteLink = [groups](QString token) { return groups->acceptInviteLink(token); };
    s.fetchGroup = [groups](QString id) { return groups->fetchGroup(id); };
    AccountsApi* accounts = &root.accounts();
    s.signOut = [accounts] { return accounts->signOut(); };
    AppServices* videosRoot = &root;
    s.warmUpVideos = [videosRoot](QObject* owner) {
        return VideosPage::warmUp(videosRoot->videos(), owner);
    };
    // Presence runs on the root's client, whichever client that is.
    QPointer<PresenceService> presence = &root.presence();
    s.startPresence = [presence] {
        return inPresenceOrder([presence] { return startPresenceOf(presence); });
    };
    // The stop holds the root: its service stays until the offline row is written.
    s.stopPresence = [root = root.shared_from_this()] {
        return inPresenceOrder([root] { return stopPresenceOf(root); });
    };
    return s;
}

// Queues an empty step. With a start and a stop already waiting, the returned task completes only
// after both, so a caller can await it to know that the presence work queued so far is over.
QCoro::Task<> HomePage::afterPresenceSteps() {
    return inPresenceOrder(nothingToDo);
}

HomePage::HomePage(AppServices& root, QWidget* parent)
    : HomePage(backendServices(root), parent) {}

HomePage::HomePage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"home_page"_s);
    ActiveSvgIcon::registerBuiltInIcons();
    // The options are copied rather than moved, because signedIn is read from m_services.counters
    // again further down.
    m_counters = new HomeCounters(m_services.counters, this);
    connect(m_counters, &HomeCounters::countsChanged, this, [this] { refresh(); });
    // The live notifications play the sound of a new unread one and move the badge. The list
    // folds rows of one kind and target into one item, so the badge takes the backend's count
    // again rather than counting items.
    if (m_services.counters.signedIn && m_services.root) {
        NotificationsStream* stream = m_services.root->notifications().notificationsStream(this);
        // The counters object is the context of this connection, so the raw pointer captured by
        // the lambda cannot outlive the object it points to.
        connect(stream, &NotificationsStream::listChanged, m_counters,
                [counters = m_counters](const QList<AppNotification>& list) {
                    QList<HomeCounters::NotificationEntry> entries;
                    entries.reserve(list.size());
                    for (const AppNotification& n : list)
                        entries.append({n.id, n.read});
                    counters->trackNotifications(entries);
                    spawn(counters->loadUnread(), u"notifications badge"_s);
                });
        // The notifications badge shows the session's one count, whoever read or cleared it.
        Notifier<int>& unread = m_services.root->notifications().unreadCount();
        unread.listen(m_counters, [counters = m_counters](int count) {
            counters->setUnreadNotifications(count);
        });
        m_counters->setUnreadNotifications(unread.value());
        // A new message moves the chats badge at once, not at the next round of the timer.
        m_services.root->homeApi().listenForIncomingMessages(m_counters, [counters = m_counters] {
            spawn(counters->loadUnreadChats(), u"chats badge"_s);
        });
        connect(m_counters, &HomeCounters::notificationSoundRequested, this,
                [] { SoundService::instance().playNotificationSound(); });
    }
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTopBar(root);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"home_pages"_s);
    // The slots are added in index order, so a HomeSlot's index is also its position in the stack;
    // fillSlot(), jumpTo() and centrePage() all depend on that. Each slot is an empty widget with
    // a vertical layout that later receives one page.
    for (int i = 0; i < kPageCount; ++i) {
        auto* slot = new QWidget(m_pages);
        slot->setObjectName(u"home_slot_"_s + QString::number(i));
        auto* l = new QVBoxLayout(slot);
        l->setContentsMargins(0, 0, 0, 0);
        m_pages->addWidget(slot);
    }
    m_slotFilled.assign(size_t(kPageCount), false);
    // These two fill themselves when first shown.
    const auto openProfile = [this](const QString& id) { Q_EMIT profileRequested(id); };
    for (const auto& [slot, page] :
         {std::pair{HomeSlot::Users, SocialGraphSlots::Page::Users},
          std::pair{HomeSlot::FollowRequests, SocialGraphSlots::Page::FollowRequests}}) {
        // Without a root neither slot is marked as filled, so fillSlot() gives them the
        // placeholder page when they are first shown.
        if (!m_services.root)
            break;
        const SocialGraphSlots::Sources people{&m_services.root->socialGraph(),
                                               &m_services.root->follows()};
        SocialGraphSlots::install(m_pages->widget(HomeSlots::index(slot)), page, people,
                                  openProfile);
        // Marked as filled so that fillSlot() does not add a second page below the installed one.
        m_slotFilled[size_t(HomeSlots::index(slot))] = true;
    }
    // A page is made when it is first shown (or asked for): the eighteen at once were most of
    // the window's widgets, each restyled on a theme change while hidden.
    connect(m_pages, &QStackedWidget::currentChanged, this, [this](int i) { fillSlot(i); });
    // The stack made slot 0 current as soon as it was added, before the connection above existed,
    // so the first page has to be filled by hand.
    fillSlot(m_pages->currentIndex());

    m_sidebar = new DesktopSidebar(
        [root = m_services.root] {
            return root ? api::currentUserId(root->client()) : std::nullopt;
        },
        this);
    m_sidebar->setFixedWidth(kSidebarWidth);
    connect(m_sidebar, &DesktopSidebar::indexSelected, this,
            [this](int index) { handleTabSelection(index, true); });
    connect(m_sidebar, &DesktopSidebar::profileRequested, this, &HomePage::profileRequested);

    m_accountPanel = new HomeAccountPanel(this);
    m_accountPanel->setFixedWidth(kAccountPanelWidth);
    connect(m_accountPanel, &HomeAccountPanel::settingsRequested, this,
            &HomePage::settingsRequested);
    connect(m_accountPanel, &HomeAccountPanel::securityRequested, this,
            &HomePage::securityRequested);
    connect(m_accountPanel, &HomeAccountPanel::supportRequested, this, &HomePage::supportRequested);
    connect(m_accountPanel, &HomeAccountPanel::pagesRequested, this, &HomePage::mainMenuRequested);
    connect(m_accountPanel, &HomeAccountPanel::accountsRequested, this,
            [this] { pushSettingsScreen(SettingsEntry::Accounts); });
    // The shell handles its own signals here: the panel's requests are first re-emitted as signals
    // of the shell, and whatever else emits settingsRequested reaches the same screen. Accounts
    // has no such signal and opens its page directly from the panel.
    connect(this, &HomePage::settingsRequested, this,
            [this] { pushSettingsScreen(SettingsEntry::Settings); });
    connect(this, &HomePage::securityRequested, this,
            [this] { pushSettingsScreen(SettingsEntry::Security); });
    connect(this, &HomePage::supportRequested, this,
            [this] { pushRoute(this, Route::HelpCenter); });
    connect(m_accountPanel, &HomeAccountPanel::shareRequested, this, &HomePage::shareRequested);
    connect(m_accountPanel, &HomeAccountPanel::logoutRequested, this,
            [this] { spawn(desktopLogout(), u"desktop sign-out"_s); });

    m_centre = new QWidget(this);
    m_centre->setObjectName(u"home_centre"_s);
    auto* centreLayout = new QHBoxLayout(m_centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);

    m_body = new QHBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // Reading order is right to left: the first widget sits on the right.
    m_body->addWidget(m_sidebar);
    // Only the centre has a stretch factor, so it takes the width left over by the two fixed-width
    // panels.
    m_body->addWidget(m_centre, 1);
    m_body->addWidget(m_accountPanel);
    root->addLayout(m_body, 1);

    // The width is provisional during construction; resizeEvent() chooses again once the real size
    // is known. The call has to follow the creation of sidebar, panel, centre and pages, all of
    // which it touches.
    applyLayout(width() >= kDesktopWidth);
    refresh();
    // The bar's icon colours follow a theme change in place.
    ThemeData::current().listen(this, [this](const ThemeData&) { refresh(); });

    connect(this, &HomePage::mainMenuRequested, this, [this] {
        Navigator* nav = appNavigatorKey();
        MainMenuPage::Options menuOptions;
        if (m_services.root) {
            menuOptions.api = &m_services.root->mainMenu();
            menuOptions.settings = m_services.root->settingsScreens();
        }
        auto* menu = new MainMenuPage(menuOptions);
        connect(menu, &MainMenuPage::profileRequested, this, &HomePage::profileRequested);
        // A section of the menu is a page of the shell: the menu closes over it.
        connect(menu, &MainMenuPage::sectionRequested, this, [this, menu](MainMenuSection s) {
            // The predicate accepts the first page that is not the menu, so with the menu on top
            // only that page is closed and the ones below it stay.
            if (auto* nav = Navigator::maybeOf(menu))
                nav->popUntil([menu](QWidget* page) { return page != menu; });
            handleTabSelection(HomeSlots::index(sectionSlot(s)), true);
        });
        (nav ? *nav : Navigator::of(this)).push(menu);
    });
    connect(this, &HomePage::profileRequested, this, [this](const QString& userId) {
        if (!m_services.root)
            return;
        Navigator* nav = appNavigatorKey();
        (nav ? *nav : Navigator::of(this))
            .push(ProfilePage::open(m_services.root->held(m_services.root->profileServices()),
                                    userId));
    });
    connect(this, &HomePage::groupJoined, this, [this](const ChatGroup& group) {
        if (!m_services.root)
            return;
        Navigator* nav = appNavigatorKey();
        AppServices& root = *m_services.root;
        (nav ? *nav : Navigator::of(this))
            .push(groupChatPage(root.held(root.groupServices()), group));
    });

    if (m_services.counters.signedIn && m_services.startPresence)
        spawn(m_services.startPresence(), u"presence start"_s);
    // Like the presence start, the warm-up is skipped for a signed-out shell. The shell is passed
    // as the owner of the work.
    if (m_services.counters.signedIn && m_services.warmUpVideos)
        spawn(m_services.warmUpVideos(this), u"videos warm-up"_s);
    // Started only now that bar, pages and panels exist, because a finished load can lead to
    // refresh(), which uses all of them.
    m_counters->start();
    initializeDeepLinking();
}

// Only the callable is checked, not signedIn, so a stop is queued even by a shell that never
// started presence. The queued step carries its own shared pointer to the root and does not depend
// on m_services, which is destroyed right after this body.
HomePage::~HomePage() {
    // The service outlives the shell, so its stop may finish after the shell is gone.
    if (m_services.stopPresence)
        spawn(m_services.stopPresence(), u"presence stop"_s);
}

// Creates the buttons, icons and badges that refresh() later recolours and checks by position.
// m_barIcons holds search, TV and menu in that order, and m_tabs follows the order of the strip,
// so the indices here and in refresh() have to change together.
void HomePage::buildTopBar(QVBoxLayout* root) {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"home_top_bar"_s);
    bar->setFixedHeight(kTopBarHeight);
    auto* col = new QVBoxLayout(bar);
    col->setContentsMargins(8, 4, 8, 0);
    col->setSpacing(0);

    auto* row = new QHBoxLayout;
    m_searchButton = makeButton(bar, u"home_search"_s, u"بحث"_s, u"بحث"_s);
    connect(m_searchButton, &QToolButton::clicked, this, [this] { selectSlot(HomeSlot::Search); });
    m_barIcons[0] = putIcon(m_searchButton, u"search"_s, 22);
    auto* tv = makeButton(bar, u"home_live_tv"_s, u"TV"_s);
    tv->setCheckable(false);
    m_barIcons[1] = putIcon(tv, u"tv"_s, 22);
    connect(tv, &QToolButton::clicked, this, &HomePage::liveTvRequested);
    // Live TV: a red badge over the icon while the TV counter is above 0, then the page of its
    // own, pushed over the shell.
    auto* tvBadge = new QLabel(tv);
    tvBadge->setObjectName(u"home_live_tv_badge"_s);
    tvBadge->setAlignment(Qt::AlignCenter);
    tvBadge->setStyleSheet(LiveLook::countBadge());
    tvBadge->hide();
    if (m_services.tvCount)
        m_services.tvCount->listen(tvBadge, [tvBadge](int count) {
            // Shows 9 as "9" and 12 as "9+". The text is set before adjustSize(), which takes the
            // label's new size from it, and a count of 0 hides the badge.
            tvBadge->setText(count > 9 ? u"9+"_s : QString::number(count));
            tvBadge->adjustSize();
            tvBadge->move(2, 2);
            tvBadge->setVisible(count > 0);
        });
    connect(this, &HomePage::liveTvRequested, this,
            [this] { Navigator::of(this).push(new HalvioLiveTvPage); });
    auto* mark = new QLabel(u"Halvio"_s, bar);
    mark->setObjectName(u"home_wordmark"_s);
    mark->setAlignment(Qt::AlignCenter);
    AppTheme::bind(mark, AppTheme::Piece::HomeWordmark);
    auto* menu = makeButton(bar, u"home_main_menu"_s, u"☰"_s, u"القائمة الرئيسية"_s);
    menu->setCheckable(false);
    m_barIcons[2] = putIcon(menu, u"list"_s, 32);
    connect(menu, &QToolButton::clicked, this, &HomePage::mainMenuRequested);
    row->addWidget(m_searchButton);
    row->addWidget(tv);
    row->addWidget(mark, 1);
    row->addWidget(menu);
    col->addLayout(row);

    auto* divider = new QFrame(bar);
    divider->setObjectName(u"home_bar_divider"_s);
    // The theme's divider colour (a plain line would take the text colour).
    ThemeData::setRole(divider, ThemeData::Role::divider);
    col->addWidget(divider);

    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    // The first four names are used twice, as icon names and as endings of object names, so their
    // spelling has to match the icon assets. The fifth only forms an object name.
    const QString names[] = {u"home"_s, u"vedio"_s, u"chat"_s, u"notifications"_s,
                             u"follow_requests"_s};
    const QString texts[] = {u"⌂"_s, u"▶"_s, u"✉"_s, u"🔔"_s, u"👤"_s};
    for (int i = 0; i < 5; ++i) {
        auto* slot = new QWidget(bar);
        slot->setFixedSize(kTabSlotWidth, 56);
        auto* tab = makeButton(slot, u"home_tab_"_s + names[i], texts[i]);
        tab->setGeometry(20, 10, 44, 36);
        m_tabs[i] = tab;
        if (i < 4) {
            m_tabIcons[i] = putIcon(tab, names[i], 22);
        } else {
            // The follow-requests badge of its own area goes in this 22-pixel box.
            tab->setText({});
            auto* box = new QWidget(tab);
            box->setObjectName(u"home_follow_requests_badge_slot"_s);
            // Centres the box in the 44 by 36 tab: (44 - 22) / 2 = 11 from the left and (36 - 22)
            // / 2 = 7 from the top.
            box->setGeometry(11, 7, 22, 22);
            SocialGraphSlots::installBadge(
                box, m_services.root ? SocialGraphSlots::Sources{&m_services.root->socialGraph(),
                                                                 &m_services.root->follows()}
                                     : SocialGraphSlots::Sources{});
        }
        // The video, chat and notification tabs carry the badges, in HomeCount order.
        if (i >= 1 && i <= 3) {
            auto* badge = new QLabel(slot);
            badge->setObjectName(u"home_badge_"_s + names[i]);
            badge->setAlignment(Qt::AlignCenter);
            badge->setMinimumSize(18, 18);
            AppTheme::bind(badge, AppTheme::Piece::HomeCountBadge);
            // The tab covers x 20 to 64 and y 10 to 46 of its slot, so a badge at (50, 2) overlaps
            // its top right corner and sticks out above it. That is why the badge is a child of
            // the slot: inside the tab it would be clipped at the edge. Being created after the
            // tab, it is also drawn on top.
            badge->move(50, 2);
            badge->hide();
            m_badges[i - 1] = badge;
        }
        strip->addWidget(slot);
    }
    strip->addStretch(1);
    connect(m_tabs[0], &QToolButton::clicked, this, [this] { selectSlot(HomeSlot::Moments); });
    connect(m_tabs[1], &QToolButton::clicked, this, [this] { selectSlot(HomeSlot::Videos); });
    connect(m_tabs[2], &QToolButton::clicked, this, [this] { selectSlot(HomeSlot::Chats); });
    // This tab does not go through selectSlot() like the others: openNotifications() also marks
    // the entries as read and clears both selection indices.
    connect(m_tabs[3], &QToolButton::clicked, this, [this] { openNotifications(); });
    connect(m_tabs[4], &QToolButton::clicked, this,
            [this] { selectSlot(HomeSlot::FollowRequests); });
    col->addLayout(strip);
    root->addWidget(bar);
}

// Makes the page of slot i at most once. It is called when the stack's current page changes and by
// pageSlot(), and returns at once for an index outside the range or a slot already filled.
void HomePage::fillSlot(int i) {
    if (i < 0 || i >= kPageCount || m_slotFilled[size_t(i)])
        return;
    // Set before the page is built, so that a page whose construction leads back here is not made
    // a second time.
    m_slotFilled[size_t(i)] = true;
    QWidget* slot = m_pages->widget(i);
    // The cast holds because the constructor gives each slot a QVBoxLayout. In the chain below
    // only Tables is built without a root; the other slots then fall through to the placeholder at
    // the end, except Feed, which that last branch passes over.
    auto* l = static_cast<QVBoxLayout*>(slot->layout());
    if (i == HomeSlots::index(HomeSlot::Chats) && m_services.root)
        l->addWidget(modernChatsPage(m_services.root->held(m_services.root->chatsListServices())));
    else if (i == HomeSlots::index(HomeSlot::Feed) && m_services.root)
        l->addWidget(new FeedContent(m_services.root->feed(), slot));
    else if (i == HomeSlots::index(HomeSlot::Moments) && m_services.root)
        l->addWidget(new MomentsPage(m_services.root->moments(), slot));
    else if (i == HomeSlots::index(HomeSlot::Videos) && m_services.root)
        l->addWidget(new VideosPage(m_services.root->videos(), slot));
    else if (i == HomeSlots::index(HomeSlot::Notifications) && m_services.root) {
        AppServices* root = m_services.root;
        auto* notifications =
            new NotificationsPage({&root->notifications(), spaceOpeners(root->held(root->spaces())),
                                   root->servesTheProcess()},
                                  slot);
        // The router's handlers capture the root or the shell by plain pointer. Those that lead to
        // a page of the shell change its selection through handleTabSelection(), while the rest
        // push a page on the navigator around the tapped widget.
        notifications->router().openCommunityInvite = [root](QWidget* from,
                                                             const AppNotification& n) {
            CommunityInviteResponsePage::Options options;
            options.api = &root->communities();
            options.invites = &root->communityInvites();
            options.notifications = &root->notifications();
            Navigator::of(from).push(
                root->keepAliveWith(new CommunityInviteResponsePage(n, std::move(options))));
        };
        notifications->router().openRealEstate = [this](QWidget*, const AppNotification&) {
            handleTabSelection(HomeSlots::index(HomeSlot::RealEstate), true);
        };
        // A new marriage profile's notice opens the shell's marriage page.
        notifications->router().openMarriage = [this](QWidget*) {
            handleTabSelection(HomeSlots::index(HomeSlot::Marriage), true);
        };
        notifications->router().openJobs = [this](QWidget*) {
            handleTabSelection(HomeSlots::index(HomeSlot::JobSeekers), true);
        };
        notifications->router().openCommunity = [](QWidget* from, const QString& id) {
            pushRoute(from, Route::Community, {{u"id"_s, id}});
        };
        SecurityService* security = &root->security();
        // Taken by reference, so the assignments below land in the page's own router; a copy would
        // be filled and thrown away.
        auto& answers = notifications->router().loginAlert;
        answers.trustThisDevice = [security] { return security->trustCurrentDevice(); };
        answers.endOtherSessions = [security] { return security->revokeOtherDevices(); };
        answers.sendPasswordReset = [security] { return security->forcePasswordReset(); };
        SettingsApi* settings = &root->settingsApi();
        answers.openChangePassword = [settings](QWidget* from) {
            Navigator::of(from).push(new ChangePasswordPage(*settings));
        };
        l->addWidget(notifications);
    } else if (i == HomeSlots::index(HomeSlot::Community) && m_services.root)
        l->addWidget(communityHub(m_services.root->held(m_services.root->communityServices())));
    else if (i == HomeSlots::index(HomeSlot::Settings) && m_services.root)
        l->addWidget(settingsSlotPage(*m_services.root, slot));
    else if (i == HomeSlots::index(HomeSlot::MySpaces) && m_services.root)
        l->addWidget(new MySpacesPage(m_services.root->spaces(), slot));
    else if (i == HomeSlots::index(HomeSlot::Notes) && m_services.root)
        l->addWidget(new NotesPage({&m_services.root->notes()}, slot));
    else if (i == HomeSlots::index(HomeSlot::Search) && m_services.root)
        l->addWidget(new SearchPage(m_services.root->searchPage(), slot));
    else if (i == HomeSlots::index(HomeSlot::Charity) && m_services.root)
        l->addWidget(m_services.root->keepAliveWith(
            new CharityPage(m_services.root->charityServices(), slot)));
    else if (i == HomeSlots::index(HomeSlot::JobSeekers) && m_services.root)
        l->addWidget(m_services.root->keepAliveWith(
            new jobs::NewJobSeekersPage(m_services.root->jobSeekers())));
    else if (i == HomeSlots::index(HomeSlot::RealEstate) && m_services.root)
        l->addWidget(m_services.root->keepAliveWith(
            new RealEstatePage(m_services.root->realEstateContext())));
    else if (i == HomeSlots::index(HomeSlot::Tables))
        l->addWidget(new TablesPage({}, slot));
    // Marriage: profiles, contact requests and the marriage chat.
    else if (i == HomeSlots::index(HomeSlot::Marriage) && m_services.root)
        l->addWidget(m_services.root->keepAliveWith(
            new MarriagePage(m_services.root->marriage(), m_services.root->marriageChats())));
    else if (i == HomeSlots::index(HomeSlot::Marketplace) && m_services.root)
        l->addWidget(m_services.root->keepAliveWith(
            new MarketplacePage(m_services.root->marketplaceContext())));
    else if (i != HomeSlots::index(HomeSlot::Feed))
        // Its screen is not there yet: the shared page says so, never a blank centre.
        l->addWidget(ScreenOpener::notAvailablePage(placeholderTitle(HomeSlot(i)),
                                                    u"home_placeholder_"_s + QString::number(i)));
}

// Gives the slot with its page already made, so a caller can search it for a widget such as
// FeedContent even if the user has not opened it yet. An index outside the range gives null.
QWidget* HomePage::pageSlot(int index) {
    if (index < 0 || index >= kPageCount)
        return nullptr;
    // Asked for before it was shown: made now, as it would be then.
    fillSlot(index);
    return m_pages->widget(index);
}

namespace {

// Whether the current index follows page `page` (the pages up to the tables).
bool keepsSelection(int page) {
    // An index that is no slot, such as -1, gives false.
    const auto slot = HomeSlots::fromIndex(page);
    return slot && HomeSlots::info(*slot).keepsSelection;
}

constexpr int slotIndex(HomeSlot slot) {
    return HomeSlots::index(slot);
}

} // namespace

// Maps a tab index to the page it shows. Unknown indices such as -1, and slots not marked as
// reachable by tab, become Moments, so the result is a valid page in each case.
int HomePage::toPageIndex(int tab) {
    const auto slot = HomeSlots::fromIndex(tab);
    if (!slot || !HomeSlots::info(*slot).byTab)
        return slotIndex(HomeSlot::Moments);
    return tab;
}

// Finds the neighbour of a page in the swipe order, which need not be the order of the indices. A
// page missing from that order has no neighbour, and neither end wraps round: going back from
// position 0 gives -1 and going forward from the last gives size(), and both return none. The
// positions are signed so that -1 can be tested.
std::optional<int> HomePage::nextAllowedPage(int current, bool forward) {
    const auto& order = HomeSlots::swipeOrder;
    const auto it = std::find(order.begin(), order.end(), static_cast<HomeSlot>(current));
    if (!HomeSlots::fromIndex(current) || it == order.end())
        return std::nullopt;
    const auto pos = it - order.begin();
    const auto next = forward ? pos + 1 : pos - 1;
    if (next < 0 || next >= static_cast<long>(order.size()))
        return std::nullopt;
    return slotIndex(order[static_cast<size_t>(next)]);
}

// Leaves at most one flag set. A page that is none of the three, or -1, clears them all.
void HomePage::setFlagsFromPage(int page) {
    m_isSearchActive = page == slotIndex(HomeSlot::Search);
    m_isChatActive = page == slotIndex(HomeSlot::Chats);
    m_isNotificationsActive = page == slotIndex(HomeSlot::Notifications);
}

void HomePage::jumpTo(int page) {
    // Only the narrow layout has a page view; the desktop centre follows the selection.
    if (!m_desktop)
        m_pages->setCurrentIndex(page);
}

// Central entry for a selection. With fromBottom, as passed by the sidebar, the menu's sections
// and the notification handlers, both indices become the tab. Without it m_currentIndex becomes -1
// for pages that do not keep the selection, and a repeated tap on home is recognised. Slots marked
// as sections take a path of their own and skip the badge handling below.
void HomePage::handleTabSelection(int tab, bool fromBottom) {
    if (const auto slot = HomeSlots::fromIndex(tab); slot && HomeSlots::info(*slot).section) {
        navigateToExtraSection(tab, fromBottom);
        return;
    }
    const int page = toPageIndex(tab);
    if (fromBottom) {
        m_currentIndex = tab;
        m_topTabIndex = tab;
        setFlagsFromPage(page);
    } else {
        // Saved before m_currentIndex is overwritten two lines below; the test for a second tap on
        // home needs the earlier value.
        const int old = m_currentIndex;
        m_topTabIndex = tab;
        m_currentIndex = keepsSelection(page) ? tab : -1;
        setFlagsFromPage(page);
        if (tab == slotIndex(HomeSlot::Moments) && old == slotIndex(HomeSlot::Moments)) {
            // Home tapped again: the feed page goes back to its top and reloads.
            if (auto* feed = pageSlot(HomeSlot::Feed)->findChild<FeedContent*>())
                feed->scrollToTopAndReload();
            refresh();
            return;
        }
    }
    if (page == slotIndex(HomeSlot::Videos))
        m_counters->setNewVideos(0);
    else if (page == slotIndex(HomeSlot::Chats)) {
        // The chats badge is not cleared here: that happens in the coroutine, once the backend has
        // confirmed.
        spawn(markReadThenClear(HomeSlot::Chats), u"chats read"_s);
        // The support inbox's messages count as read too; the answer is not used.
        if (m_services.root)
            spawn(m_services.root->supportMessages().markAllAsRead(), u"support read"_s);
    }
    jumpTo(page);
    refresh();
}

QCoro::Task<> HomePage::markReadThenClear(HomeSlot slot) {
    QPointer self{this};
    const bool notifications = slot == HomeSlot::Notifications;
    // A reference into the shell's own m_services, so it must not be used after the await, when
    // the shell may be gone. An unset callable ends the coroutine and leaves the badge as it is.
    const auto& mark = notifications ? m_services.markNotificationsRead : m_services.markChatsRead;
    if (!mark)
        co_return;
    bool ok = false;
    try {
        ok = co_await mark();
    } catch (const std::exception& e) {
        qCDebug(lcHome) << "marking read failed:" << ErrorUtils::errorText(e);
        co_return;
    }
    // The shell is checked before m_counters is touched. An answer of false counts as a failure,
    // just like an exception, and the badge keeps its number until a later load corrects it.
    if (!self || !ok)
        co_return;
    if (notifications)
        m_counters->setUnreadNotifications(0);
    else
        m_counters->setUnreadChats(0);
}

void HomePage::navigateToExtraSection(int index, bool fromBottom) {
    if (fromBottom)
        m_currentIndex = index;
    else
        m_topTabIndex = index;
    // Passing -1 matches none of the three pages and clears their flags. centrePage() looks at the
    // flags first, so a flag left over from chats or search would keep that page on the desktop
    // centre.
    setFlagsFromPage(-1);
    jumpTo(index);
    refresh();
}

void HomePage::openNotifications() {
    jumpTo(HomeSlot::Notifications);
    spawn(markReadThenClear(HomeSlot::Notifications), u"notifications read"_s);
    m_isSearchActive = false;
    m_isChatActive = false;
    m_isNotificationsActive = true;
    // With both indices at -1 neither the home tab, the video tab nor a sidebar entry matches. On
    // desktop centrePage() then finds the page by m_isNotificationsActive alone, so the flag must
    // be set before refresh().
    m_topTabIndex = -1;
    m_currentIndex = -1;
    refresh();
}

// Shows where a swipe would lead while it is still going on. In the narrow layout only the
// selection marks move; the stack stays on its page until swipeEnd().
void HomePage::previewSetActiveFlags(int page) {
    setFlagsFromPage(page);
    if (keepsSelection(page)) {
        m_currentIndex = page;
        m_topTabIndex = page;
    } else {
        m_currentIndex = -1;
        m_topTabIndex = page;
    }
    refresh();
}

// Brings the selection in line with the page on show. swipeEnd() and swipeCancel() call it
// themselves, since the stack's currentChanged signal only fills the slot. An index that is no
// slot is treated as Moments.
void HomePage::onPageChanged(int page) {
    if (!HomeSlots::fromIndex(page))
        page = slotIndex(HomeSlot::Moments);
    setFlagsFromPage(page);
    if (keepsSelection(page)) {
        m_currentIndex = page;
        m_topTabIndex = page;
    } else {
        m_currentIndex = -1;
        m_topTabIndex = page;
    }
    refresh();
}

// A negative dx leads forward in the swipe order and a positive one back. The stack does not move
// during a swipe in the narrow layout, so one gesture reaches no further than a direct neighbour:
// from position 2, dx of -5 and then -40 both mean position 3, and +3 changes the target to
// position 1. The preview is repainted only when the target changes.
void HomePage::swipeUpdate(double dx) {
    if (dx == 0)
        return;
    const int current = m_desktop ? 0 : m_pages->currentIndex();
    const auto next = nextAllowedPage(current, dx < 0);
    if (next && next != m_pendingSwipePage) {
        m_pendingSwipePage = next;
        previewSetActiveFlags(*next);
    }
}

// The page already previewed wins over the velocity, so the shell lands where the marks pointed.
// The velocity decides only when no update had found a target. On desktop the pending page is
// dropped and the stack is not moved.
void HomePage::swipeEnd(double velocityX) {
    std::optional<int> target;
    if (m_pendingSwipePage) {
        target = m_pendingSwipePage;
        m_pendingSwipePage.reset();
    } else {
        const int current = m_desktop ? 0 : m_pages->currentIndex();
        target = nextAllowedPage(current, velocityX < 0);
    }
    if (target && !m_desktop) {
        // Moving the stack comes first and makes the page through fillSlot() if needed;
        // onPageChanged() then updates the selection, which the stack's signal does not do.
        m_pages->setCurrentIndex(*target);
        onPageChanged(*target);
    }
}

// Takes the preview back: the stack never left its page in the narrow layout, so the selection is
// rebuilt from the index it still has.
void HomePage::swipeCancel() {
    m_pendingSwipePage.reset();
    onPageChanged(m_desktop ? 0 : m_pages->currentIndex());
}

// Derives the page from the selection fields, for the desktop centre and for the return to the
// narrow layout. The flags are asked before the indices, because openNotifications() sets both
// indices to -1 and leaves only its flag.
int HomePage::centrePage() const {
    if (m_isNotificationsActive)
        return slotIndex(HomeSlot::Notifications);
    if (m_isSearchActive)
        return slotIndex(HomeSlot::Search);
    if (m_isChatActive)
        return slotIndex(HomeSlot::Chats);
    // The follow requests set no flag of their own; without this the centre fell back to page 0.
    if (m_currentIndex < 0 && m_topTabIndex == slotIndex(HomeSlot::FollowRequests))
        return slotIndex(HomeSlot::FollowRequests);
    // Without a current index the answer is Moments; any other value still passes through
    // toPageIndex(), which replaces indices that no tab can show.
    return toPageIndex(m_currentIndex < 0 ? slotIndex(HomeSlot::Moments) : m_currentIndex);
}

int HomePage::shownPage() const {
    return m_pages->currentIndex();
}

// Gives an empty text for 0 and below, "99" for 99 and "99+" from 100 on.
QString HomePage::badgeText(int count) {
    if (count <= 0)
        return {};
    return count > 99 ? u"99+"_s : QString::number(count);
}

void HomePage::setBadgeCounts(int unreadNotifications, int unreadChats, int newVideos) {
    m_counters->setUnreadNotifications(unreadNotifications);
    m_counters->setUnreadChats(unreadChats);
    m_counters->setNewVideos(newVideos);
    // Each changed number has already caused a refresh through countsChanged; this one also
    // repaints when none of the three differed.
    refresh();
}

int HomePage::unreadNotifications() const {
    return m_counters->unreadNotifications();
}

int HomePage::unreadChats() const {
    return m_counters->unreadChats();
}

int HomePage::newVideos() const {
    return m_counters->newVideos();
}

void HomePage::applyLayout(bool desktop) {
    // m_layoutChosen lets the first call through even when the wanted layout equals the initial
    // value of m_desktop; otherwise the stack would never be put into the centre.
    if (m_layoutChosen && desktop == m_desktop)
        return;
    m_layoutChosen = true;
    m_desktop = desktop;
    m_sidebar->setVisible(desktop);
    m_accountPanel->setVisible(desktop);
    // Deleting an item taken from the layout frees the item alone, not its widget, so m_pages
    // survives and is added again below. On the first call addWidget() also moves it from the
    // shell into m_centre.
    auto* centreLayout = static_cast<QHBoxLayout*>(m_centre->layout());
    // An aligned item gets its size hint only (a page of short rows sat in a narrow column):
    // the page takes the centre's width up to the bound, the two stretches centre it.
    while (QLayoutItem* item = centreLayout->takeAt(0))
        delete item;
    if (desktop) {
        m_pages->setMaximumWidth(kCentreMaxWidth);
        centreLayout->addStretch(1);
        // The stretch factors are 1 to kCentreMaxWidth to 1, so the pages take nearly the whole
        // width while the centre is narrower than the bound. Once they reach it, the two outer
        // stretches share the rest equally.
        centreLayout->addWidget(m_pages, kCentreMaxWidth);
        centreLayout->addStretch(1);
    } else {
        // Lifts the limit set by the desktop layout, which would otherwise stay in force after the
        // window is made narrow.
        m_pages->setMaximumWidth(QWIDGETSIZE_MAX);
        centreLayout->addWidget(m_pages, 1);
        // The page view shows the selected page again after the desktop centre had it.
        m_pages->setCurrentIndex(centrePage());
    }
}

void HomePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window also arrives here; hideEvent() left the counters uncovered in
    // that case, so the call returns without touching the timers.
    m_counters->setCovered(false);
}

void HomePage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window hides the shell too, spontaneously: only a shell hidden inside the
    // window (a page pushed over it) rests.
    if (!event->spontaneous())
        m_counters->setCovered(true);
}

void HomePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Takes effect only when the width crosses kDesktopWidth, which itself counts as desktop; for
    // other sizes applyLayout() returns at once.
    applyLayout(event->size().width() >= kDesktopWidth);
    refresh();
}

// Repaints everything that depends on the selection, the counts, the theme or the layout. It reads
// the fields and never changes them, so code that alters the selection sets its fields first and
// then calls this.
void HomePage::refresh() {
    // On desktop the selection decides the page, so the stack follows it here, and a page shown
    // for the first time is made on the way through currentChanged.
    if (m_desktop)
        m_pages->setCurrentIndex(centrePage());
    // A checkable button toggles itself when clicked, so a second click on the selected tab would
    // switch it off. Setting the state from the fields puts it right after each click.
    m_tabs[0]->setChecked(m_topTabIndex == slotIndex(HomeSlot::Moments));
    m_tabs[1]->setChecked(m_topTabIndex == slotIndex(HomeSlot::Videos));
    m_tabs[2]->setChecked(m_isChatActive);
    m_tabs[3]->setChecked(m_isNotificationsActive);
    // The follow-requests tab is never shown as selected; this undoes the check mark its own click
    // has just set.
    m_tabs[4]->setChecked(false);
    m_searchButton->setChecked(m_isSearchActive);
    m_sidebar->setCurrentIndex(m_currentIndex);

    const bool dark = AppTheme::isDark(this);
    const QColor primary = AppTheme::getTextPrimaryColor(this);
    const QColor bar = dark ? QColor(Qt::white) : primary;
    for (auto* icon : m_barIcons)
        icon->setColors(bar, bar);
    m_barIcons[0]->setActive(m_isSearchActive);
    // The idle colours are white at about 70% opacity (178 of 255) on a dark theme and black at
    // about 87% (222 of 255) on a light one.
    const QColor idle = dark ? QColor(255, 255, 255, 178) : QColor(0, 0, 0, 222);
    // Covers the four tabs with an icon; the fifth holds the follow-requests badge box instead. It
    // has to run after the setChecked() calls, whose result it reads.
    for (int i = 0; i < 4; ++i) {
        m_tabIcons[i]->setColors(primary, idle);
        m_tabIcons[i]->setActive(m_tabs[i]->isChecked());
    }

    const std::pair<HomeCount, int> counts[] = {
        {HomeCount::NewVideos, newVideos()},
        {HomeCount::UnreadChats, unreadChats()},
        {HomeCount::UnreadNotifications, unreadNotifications()},
    };
    for (const auto& [count, value] : counts) {
        QLabel* label = badge(count);
        label->setText(badgeText(value));
        label->setVisible(value > 0);
        label->adjustSize();
    }
    // Emitted on each refresh, also after a resize, a theme change or a new count, so it does not
    // prove that the selection changed. A handler that calls refresh() directly would recurse.
    Q_EMIT selectionChanged();
}

void HomePage::initializeDeepLinking() {
    auto& links = DeepLinkService::instance();
    connect(&links, &DeepLinkService::linkReceived, this,
            [this](const QUrl& link) { handleUri(link); });
    // The launch link is handled once per run, not again by a later shell.
    if (auto initial = links.initialLink()) {
        links.setInitialLink(std::nullopt);
        // Deferred to the event loop, so the link is handled after the constructor has returned,
        // when pages and snack bars can be shown over the shell. With the shell as context the
        // call is dropped if the shell is destroyed first. The link is captured by value because
        // initial is a local.
        QTimer::singleShot(0, this, [this, link = *initial] { handleUri(link); });
    }
}

void HomePage::handleUri(const std::optional<QUrl>& link) {
    if (!link)
        return;
    // A sign-in callback is passed on as the whole link, a group invitation only as its token. A
    // link of no known kind is ignored without a message.
    const auto parsed = DeepLinkService::classify(*link, DeepLinkService::WebHosts::fromSettings());
    switch (parsed.kind) {
    case DeepLinkService::Kind::AuthCallback:
        spawn(completeSignIn(*link), u"sign-in link"_s);
        break;
    case DeepLinkService::Kind::GroupInvite:
        spawn(handleGroupInviteLink(parsed.token), u"group invitation"_s);
        break;
    case DeepLinkService::Kind::Download:
        Q_EMIT downloadPageRequested();
        pushRoute(this, Route::Apk);
        break;
    case DeepLinkService::Kind::None:
        break;
    }
}

QCoro::Task<> HomePage::completeSignIn(QUrl link) {
    QPointer self{this};
    if (!m_services.completeSignInLink)
        co_return;
    try {
        co_await m_services.completeSignInLink(link);
    } catch (const std::exception& e) {
        qCDebug(lcHome).noquote() << u"خطأ في معالجة URI: "_s + ErrorUtils::errorText(e);
    }
    // Runs after success and failure alike, since an error is only logged above; just a destroyed
    // shell skips it.
    if (self)
        refresh();
}

QCoro::Task<> HomePage::handleGroupInviteLink(QString token) {
    QPointer self{this};
    // Marked before anything else: two deliveries of one link start one acceptance.
    if (m_handledInviteTokens.contains(token))
        co_return;
    // The token stays in the set whatever the outcome, for the life of this shell.
    m_handledInviteTokens.insert(token);
    // Asks for the session at this moment rather than using signedIn, which was fixed when the
    // services were put together.
    if (!m_services.hasSession || !m_services.hasSession()) {
        showSnackBar(this, u"يرجى تسجيل الدخول أولًا لقبول دعوة المجموعة"_s, {.durationMs = 4000});
        co_return;
    }
    // Captures the shell by plain pointer, so after an await it may be called only once self has
    // been checked, as each path below does.
    const auto refused = [this](const QString& why) {
        showSnackBar(this, u"تعذر قبول رابط الدعوة: "_s + why);
    };
    if (!m_services.acceptInviteLink || !m_services.fetchGroup) {
        refused(u"تعذر الانضمام إلى المجموعة"_s);
        co_return;
    }
    try {
        const QString groupId = co_await m_services.acceptInviteLink(token);
        if (!self)
            co_return;
        // An empty id means that the invitation was not accepted, so the group is not fetched.
        if (groupId.isEmpty()) {
            refused(u"تعذر الانضمام إلى المجموعة"_s);
            co_return;
        }
        const auto group = co_await m_services.fetchGroup(groupId);
        if (!self)
            co_return;
        if (!group) {
            refused(u"لم يتم العثور على بيانات المجموعة"_s);
            co_return;
        }
        // The signal comes first: its handler in the constructor pushes the group's chat right
        // away, and the message is shown after that.
        Q_EMIT groupJoined(*group);
        showSnackBar(this, u"تم الانضمام إلى مجموعة "_s + group->name);
    } catch (const std::exception& e) {
        if (self)
            refused(ErrorUtils::errorText(e));
    }
}

// Opens one of the settings pages over the shell, on the app's navigator if there is one and
// otherwise on the nearest one around the shell.
void HomePage::pushSettingsScreen(SettingsEntry entry) {
    Navigator* nav = appNavigatorKey();
    if (!nav)
        nav = &Navigator::of(this);
    // The settings pages read and write the root's settings: a shell without one has none.
    if (!m_services.root) {
        ScreenOpener::showNotAvailable(this, u"الإعدادات"_s);
        return;
    }
    SettingsScreens screens = m_services.root->settingsScreens();
    QWidget* page = nullptr;
    switch (entry) {
    case SettingsEntry::Settings: {
        AppSettingsPage::Options options;
        options.screens = std::move(screens);
        // Read from options.screens, since the local screens has just been moved from. Moving it
        // is fine because only one case runs per call.
        options.settings = options.screens.userSettings;
        options.api = &m_services.root->settingsApi();
        options.signOut = m_services.signOut;
        page = new AppSettingsPage(std::move(options));
        break;
    }
    case SettingsEntry::Security:
        page = new SecurityPrivacyPage(screens);
        break;
    case SettingsEntry::Accounts:
        page = new AccountsPage({m_services.root->accounts(), std::move(screens)});
        break;
    }
    nav->push(m_services.root->keepAliveWith(page));
}

// The shell is not touched after the await, so no QPointer is needed here, although signing out
// may destroy the shell.
QCoro::Task<> HomePage::desktopLogout() {
    co_await confirmAndSignOut(this, u"هل تريد تسجيل الخروج من الحساب؟"_s, m_services.signOut);
}

} // namespace halvio
