/*
 * Builds the main menu as one scrolling column of cards and then fills it from the backend. The
 * constructor makes the widgets first and starts the loaders after them; these write their answers
 * into the widgets already there. A loader holds a QPointer to the page and checks it after its
 * await, because the menu may be closed while a request runs. Static tables drive the tiles and
 * the web page rows, and some of their labels also decide what a click opens. Clicks lead to a
 * signal, the navigator, the router, a bottom sheet or an outside link.
 */
#include "app/main_menu/main_menu_page.h"

#include "app/accounts/accounts_api.h"
#include "app/live/halvio_live_tv_page.h"
#include "app/live/hls_player_page.h"

#include "app/info/halvio_messages_dashboard_page.h"

#include "app/core/app_theme.h"
#include "app/main_menu/main_menu_logging.h"

#include "app/accounts/confirm_and_sign_out.h"
#include "app/main_menu/main_menu_api.h"

#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/main_menu/menu_accordion.h"
#include "app/main_menu/menu_card.h"
#include "app/main_menu/menu_entry_row.h"
#include "app/main_menu/menu_grid.h"
#include "app/main_menu/menu_link_opener.h"
#include "app/main_menu/menu_tile.h"
#include "app/notifications/notifications_settings_page.h"
#include "app/settings/account_management_page.h"
#include "app/settings/account_settings_page.h"
#include "app/settings/accounts_page.h"
#include "app/settings/extras_settings_page.h"
#include "app/settings/general_settings_page.h"
#include "app/settings/language_settings_page.h"
#include "app/settings/privacy_settings_page.h"
#include "app/settings/security_sub_page.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// How many tiles a collapsed grid shows: of the ten sections four stay behind the toggle, of the
// nine tools three.
constexpr int collapsedCount = 6;

// Asset folders, each with its closing slash, so that a file name can be appended directly.
const QString sideMenu = u"assets/Side menu icon svg/"_s;
const QString tools = u"assets/tools icon svg/"_s;
const QString general = u"assets/General settings icons/"_s;
const QString account = u"assets/Account Management/"_s;
const QString external = u"assets/external_page_icons/"_s;

// Saves the rows from repeating the usual size and fallback. The argument order differs from
// assetPixmap, which takes the size before the fallback.
QPixmap entryIcon(const QString& asset, const QString& fallback = u"apps"_s, int size = 24) {
    return MenuCard::assetPixmap(asset, size, fallback);
}

// A heading above a card of the menu.
QLabel* headingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::bind(label, AppTheme::Piece::MenuHeading);
    return label;
}

// The product's public channel: the setting "public_channel_url", else the site's download page.
QString channelLink() {
    // An unset or blank setting becomes an empty URL, which isOpenable refuses, so the download
    // page is used. The app's own scheme is not allowed here either: the link is shared with
    // people who may not have the application.
    const QString configured =
        AppConfig::instance().raw.value(u"public_channel_url"_s).toString().trimmed();
    if (LinkedApp::isOpenable(QUrl(configured), false))
        return configured;
    return MainMenuPage::webSitePage(u"/download"_s).toString();
}

// Makes the button without text or icon. The two toggle updates set both, as they depend on
// whether the grid is open.
QPushButton* toggleButton(const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The order here is the order of the tiles, so the first six are those shown while the grid is
// collapsed. The flag marks the sections with a number on their tile. A section newly flagged also
// needs its own case in _fetchSectionCount, or its number stays 0.
const QList<MainMenuPage::SectionEntry>& MainMenuPage::sectionEntries() {
    static const QList<SectionEntry> entries{
        {MainMenuSection::Spaces, sideMenu + u"space.svg"_s, u"المساحات"_s, true, u"dashboard"_s},
        {MainMenuSection::Community, sideMenu + u"group.svg"_s, u"المجتمع"_s, true, u"groups"_s},
        {MainMenuSection::Users, sideMenu + u"user.svg"_s, u"المستخدمين"_s, false, u"people"_s},
        {MainMenuSection::Marketplace, sideMenu + u"shop.svg"_s, u"السوق"_s, false,
         u"storefront"_s},
        {MainMenuSection::RealEstate, sideMenu + u"property.svg"_s, u"العقارات"_s, false,
         u"home_work"_s},
        {MainMenuSection::Jobs, sideMenu + u"job.svg"_s, u"الوظائف"_s, false, u"work"_s},
        {MainMenuSection::Marriage, sideMenu + u"marriage.svg"_s, u"viz edirez"_s, false,
         u"favorite"_s},
        {MainMenuSection::Charity, sideMenu + u"charity.svg"_s, u"الصدقات"_s, false,
         u"volunteer_activism"_s},
        {MainMenuSection::Notes, sideMenu + u"todo-list.svg"_s, u"المذكرات"_s, false,
         u"event_note"_s},
        {MainMenuSection::Tables, sideMenu + u"table.svg"_s, u"الجداول"_s, false, u"table_chart"_s},
    };
    return entries;
}

// The labels are more than display text: the click handler in _buildLinkedAppsSection compares
// them to pick the TV and HLS pages and passes the others to openPersonalTool. Change a label here
// and there together.
const QList<MainMenuPage::ToolEntry>& MainMenuPage::toolEntries() {
    static const QList<ToolEntry> entries{
        {tools + u"player.svg"_s, u"HLS Player"_s, u"مشغّل HLS مرن"_s, u"play_circle_filled"_s},
        {tools + u"calculatris.svg"_s, u"آلة حاسبة"_s, u"حاسبة بسيطة للعمليات الحسابية"_s,
         u"dialpad"_s},
        {tools + u"hisab-alaomr.svg"_s, u"حاسبة العمر"_s, u"احسب عمرك بالتفصيل"_s, u"cake"_s},
        {tools + u"atawkit-alami.svg"_s, u"ساعات توقيت عالمية"_s, u"ساعات عالمية ومناطق زمنية"_s,
         u"public"_s},
        {tools + u"tv.svg"_s, u"التلفاز"_s, QString(), u"tv"_s},
        {tools + u"quran.svg"_s, u"القرآن الكريم"_s, u"تلاوات وتفاسير"_s, u"menu_book"_s},
        {tools + u"awkat-salat.svg"_s, u"أوقات الصلاة"_s, u"مواقيت الصلاة والخريطة"_s,
         u"schedule"_s},
        {tools + u"atasbih.svg"_s, u"التسبيح والذكر"_s, u"تسابيح وصيغ ذكر"_s, u"all_inclusive"_s},
        {tools + u"zakat.svg"_s, u"حساب زكاة المال"_s, u"أداة حساب الزكاة"_s,
         u"account_balance_wallet"_s},
    };
    return entries;
}

// The last two fields are routes with different weight in _buildExternalPageTile: the first always
// wins over the web page, the second is used only when no site address is set. All entries here
// leave the first one at None, so they open on the web whenever there is a site.
const QList<MainMenuPage::ExternalPageLink>& MainMenuPage::supportLinks() {
    static const QList<ExternalPageLink> links{
        {u"مركز المساعدة"_s, u"/help-center"_s, account + u"help.svg"_s, Route::None,
         Route::HelpCenter},
        {u"اتصل بنا"_s, u"/contact"_s, account + u"contact.svg"_s, Route::None, Route::ContactUs},
        {u"الابلاغ عن شيء لا يعمل"_s, u"/report-issue"_s, account + u"report.svg"_s, Route::None,
         Route::ReportProblem},
        {u"شكاوى وبلاغات"_s, u"/complaints"_s, external + u"complaints.svg"_s, Route::None,
         Route::ContactUs},
        {u"طلب حذف الحساب"_s, u"/deletion"_s, account + u"delete-account.svg"_s, Route::None,
         Route::DeleteAccount},
        {u"تنزيل التطبيق"_s, u"/download"_s, external + u"download.svg"_s, Route::None, Route::Apk},
    };
    return links;
}

// The DMCA entry fills the first route field, so it opens inside the application even when a site
// address is set, and its web path is then not used.
const QList<MainMenuPage::ExternalPageLink>& MainMenuPage::informationLinks() {
    static const QList<ExternalPageLink> links{
        {u"سياسة الخصوصية"_s, u"/privacy"_s, account + u"privacy-policy.svg"_s, Route::None,
         Route::PrivacyPolicy},
        {u"الشروط والأحكام"_s, u"/terms"_s, account + u"terms-of-use.svg"_s, Route::None,
         Route::Terms},
        {u"الاتفاقيات والسياسات"_s, u"/agreements"_s, external + u"agreements.svg"_s},
        // The copyright entry opens the application's own DMCA page.
        {u"حقوق النشر DMCA"_s, u"/agreements"_s, account + u"copyright.svg"_s, Route::Dmca},
        {u"آمان البيانات"_s, u"/security"_s, external + u"security.svg"_s, Route::None,
         Route::SecurityPrivacy},
        {u"سياسة توثيق الحسابات"_s, u"/service-policies/verification"_s,
         external + u"verification.svg"_s},
        {u"سياسة البيع والشراء"_s, u"/service-policies/marketplace"_s,
         external + u"marketplace.svg"_s},
        {u"سياسة العقارات"_s, u"/service-policies/real-estate"_s, external + u"real_estate.svg"_s},
        {u"سياسة viz edirez"_s, u"/service-policies/marriage"_s, external + u"marriage.svg"_s},
        {u"سياسة الصدقات"_s, u"/service-policies/charity"_s, external + u"charity.svg"_s},
        {u"سياسة الوظائف"_s, u"/service-policies/jobs"_s, external + u"jobs.svg"_s},
        {u"سياسة المذكرات والجداول"_s, u"/service-policies/notes-sheets"_s,
         external + u"notes_sheets.svg"_s},
        {u"سياسة الادوات الاضافية"_s, u"/service-policies/tools"_s, external + u"tools.svg"_s},
        {u"الاسئلة الشائعة"_s, u"/faq"_s, account + u"questions.svg"_s, Route::None, Route::Faq},
        {u"من نحن"_s, u"/about"_s, account + u"who-are.svg"_s, Route::None, Route::AboutUs},
        {u"المميزات"_s, u"/features"_s, external + u"features.svg"_s},
    };
    return links;
}

// Every trailing slash of the site is cut, so a site ending in two slashes plus "/download" still
// gives a single slash between them. The path must therefore bring its own leading slash.
QUrl MainMenuPage::webSitePage(const QString& path) {
    QString site = AppConfig::instance().webSiteUrl;
    while (site.endsWith(u'/'))
        site.chop(1);
    return QUrl(site + path);
}

MainMenuPage::MainMenuPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"mainMenuPage"_s);
    // A plain child widget paints no background of its own; without this, whatever lies beneath
    // the page would show through.
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(_buildAppBar());

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"mainMenuScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the width of the viewport. The horizontal scroll bar is switched off,
    // so content wider than the page could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 12, 16, 24);
    m_column->setSpacing(8);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    m_column->addWidget(_buildProfileSection());
    m_column->addWidget(_buildAdminEntry());
    m_column->addWidget(_heading(u"الأقسام"_s));
    m_column->addWidget(_buildSectionsSection());
    m_column->addWidget(_buildLinkedAppsSection());
    m_column->addWidget(_heading(u"أكادمية المبدعين"_s));
    m_column->addWidget(_buildAcademySection());
    m_column->addWidget(_heading(u"الإعدادات والحساب"_s));
    m_column->addWidget(_buildSettingsSection());
    // Takes the spare height on a tall window, so the cards stay together at the top.
    m_column->addStretch(1);

    // The loaders start only after the widgets exist. A QCoro task runs at once up to its first
    // real wait, so for a signed-out user _loadLinkedApps has already called _showLinkedApps by
    // the time this constructor goes on.
    spawn(_loadUserProfile(), u"main menu profile"_s);
    spawn(_loadLinkedApps(), u"main menu linked apps"_s);
    _loadAppVersion();
    spawn(_loadOfficialAccount(), u"main menu official account"_s);
    // Recorded once per sign-in, not once per opening of the menu.
    if (m_options.api)
        spawn(m_options.api->recordCurrentSessionOnce(), u"session record"_s);
    // Walks m_countedTiles, so it must come after _buildSectionsSection, which fills that list.
    _refreshCounts();
}

MainMenuPage::~MainMenuPage() = default;

QWidget* MainMenuPage::_heading(const QString& text) {
    return headingLabel(text, this);
}

QWidget* MainMenuPage::_buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(u"mainMenuAppBar"_s);
    // The colour goes into the style sheet as plain text and would keep its old value after a
    // theme change if it were not written again.
    AppTheme::onThemeChange(bar, [bar] {
        bar->setStyleSheet(
            u"#mainMenuAppBar{background:%1;}"_s.arg(ThemeData::of(bar).colors.background.name()));
    });
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"mainMenuBack"_s);
    back->setAutoRaise(true);
    // Back points to the side the reader came from: right in a right-to-left layout, left
    // otherwise. The icon is drawn in a theme colour, so it is made anew with the theme.
    AppTheme::onThemeChange(back, [this, back] {
        back->setIcon(Icons::icon(isRightToLeft() ? u"arrow_forward"_s : u"arrow_back"_s,
                                  ThemeData::of(back).colors.icon, 24));
    });
    back->setIconSize({24, 24});
    // Pops only while this page is the current one. Otherwise a late click, with another page
    // already on top, would close that page instead.
    connect(back, &QToolButton::clicked, this, [this] {
        if (auto* nav = Navigator::maybeOf(this); nav && nav->currentPage() == this)
            nav->pop();
    });
    auto* title = new QLabel(u"القائمة الرئيسية"_s, bar);
    title->setAlignment(Qt::AlignCenter);
    AppTheme::bind(title, AppTheme::Piece::MenuTitle);
    // An empty strip as wide as the back button on the opposite side, so that the title is centred
    // in the whole bar and not just in the space left over.
    auto* balance = new QWidget(bar);
    balance->setFixedWidth(back->sizeHint().width());
    row->addWidget(back);
    row->addWidget(title, 1);
    row->addWidget(balance);
    return bar;
}

// ---- Profile card ----

QWidget* MainMenuPage::_buildProfileSection() {
    // The card reuses a MenuEntryRow with empty texts for its click signal and its layout, and
    // places its own widgets into that layout. The insert positions below rest on the items
    // MenuEntryRow creates, so a change to that row's layout has to be followed here.
    auto* card = new MenuCard(this);
    auto* tap = new MenuEntryRow(QPixmap(), QString(), QString(), card);
    tap->setObjectName(u"mainMenuProfileCard"_s);
    card->contentLayout()->addWidget(tap);
    // The row's own title stays empty; the card's texts sit in a stack next to the avatar.
    auto* row = qobject_cast<QHBoxLayout*>(tap->layout());
    auto* avatar = new NetworkImage(tap);
    avatar->setObjectName(u"mainMenuAvatar"_s);
    avatar->setCircle(true);
    avatar->setFixedSize(32, 32);
    avatar->hide();
    row->insertWidget(0, avatar);
    // Until the row gives a picture the card shows the generic person.
    auto* placeholder = new QLabel(tap);
    placeholder->setObjectName(u"mainMenuAvatarPlaceholder"_s);
    placeholder->setPixmap(
        Icons::pixmap(u"account_circle"_s, ThemeData::of(this).colors.textSecondary, 32));
    // Also inserted at 0, which moves the avatar to 1 and the row's own first item to 2. Of the
    // placeholder and the avatar one is visible at a time, until _showProfile swaps them for a
    // usable picture.
    row->insertWidget(0, placeholder);

    // Page 0 is the spinner and page 1 the texts; _showProfile switches to page 1 once the loader
    // is done.
    m_profileTexts = new QStackedWidget(tap);
    m_profileTexts->addWidget(new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, m_profileTexts));
    auto* texts = new QWidget(m_profileTexts);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_profileName = new QLabel(texts);
    m_profileName->setObjectName(u"mainMenuProfileName"_s);
    AppTheme::bind(m_profileName, AppTheme::Piece::MenuProfileName);
    m_profileUsername = new QLabel(texts);
    m_profileUsername->setObjectName(u"mainMenuProfileUsername"_s);
    m_profileBio = new QLabel(texts);
    m_profileBio->setObjectName(u"mainMenuProfileBio"_s);
    m_profileBio->setWordWrap(true);
    // Room for two lines: with a line spacing of 17 the limit is 36 pixels. _showProfile shortens
    // the text to about the same amount.
    m_profileBio->setMaximumHeight(m_profileBio->fontMetrics().lineSpacing() * 2 + 2);
    ThemeData::setRole(m_profileBio, ThemeData::Role::secondaryText);
    column->addWidget(m_profileName);
    column->addWidget(m_profileUsername);
    column->addWidget(m_profileBio);
    m_profileTexts->addWidget(texts);
    m_profileTexts->setCurrentIndex(0);
    _alignProfileTexts();
    // The height is taken from the texts page, so the card does not jump when the spinner gives
    // way to the texts.
    m_profileTexts->setFixedHeight(texts->sizeHint().height() + 8);
    // Positions 0 to 2 hold the placeholder, the avatar and the row's own first item. Inserting at
    // 3 pushes the row's own texts to 4, which is the index the next line sets to no stretch.
    row->insertWidget(3, m_profileTexts, 1);
    row->setStretch(4, 0); // the row's own (empty) texts take no room

    // The user is asked for at the click and not when the card is built. Without an API or a
    // signed-in user the click does nothing.
    connect(tap, &MenuEntryRow::clicked, this, [this] {
        const auto userId = m_options.api ? m_options.api->currentUserId() : std::nullopt;
        if (userId)
            Q_EMIT profileRequested(*userId);
    });
    return card;
}

// The check of m_profileName covers a direction change that arrives before the profile card has
// been built.
void MainMenuPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && m_profileName)
        _alignProfileTexts();
}

// The user name is Latin text; it keeps to the reading side like the name above it.
void MainMenuPage::_alignProfileTexts() {
    // Qt mirrors left and right alignment in a right-to-left widget. AlignAbsolute turns that off,
    // as the side is already chosen here; without it the choice would be flipped back.
    const Qt::Alignment side =
        (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (QLabel* label : {m_profileName, m_profileUsername, m_profileBio})
        label->setAlignment(side);
}

// Also serves a failed read and a user without a row: the empty profile then gives the general
// name, no user name and the prompt in place of the bio. So it can be called whatever the loader's
// result was.
void MainMenuPage::_showProfile() {
    const MenuProfile profile = m_userProfile.value_or(MenuProfile());
    m_profileName->setText(profile.name.isEmpty() ? u"المستخدم"_s : profile.name);
    // "@" has no direction of its own, so in right-to-left text "@sam" could appear with the sign
    // at the wrong end; the isolation keeps the two together.
    m_profileUsername->setText(TextDirection::isolate(u"@"_s + profile.username));
    m_profileUsername->setVisible(!profile.username.isEmpty());
    // A present but empty bio stays empty; only a missing one shows the prompt.
    const QString bioText = profile.bio.value_or(u"اضغط لعرض الملف الشخصي"_s);
    // Line breaks are flattened first, so that the bio can be measured as one line. It is then cut
    // to twice the label's width, one width for each of the two lines. The floor of 200 covers a
    // label that has no real width yet: at 90 pixels the limit is 400, at 320 it is 640.
    m_profileBio->setText(m_profileBio->fontMetrics().elidedText(
        bioText.simplified(), Qt::ElideRight, std::max(200, m_profileBio->width()) * 2));
    // An avatar that is empty or is no web address leaves the placeholder in view.
    const QUrl avatarUrl(profile.avatarUrl);
    if (avatarUrl.scheme() == u"https"_s || avatarUrl.scheme() == u"http"_s) {
        // The avatar and its placeholder are found by object name, so the names must match those
        // given in _buildProfileSection.
        auto* avatar = findChild<NetworkImage*>(u"mainMenuAvatar"_s);
        avatar->setUrl(avatarUrl);
        avatar->show();
        findChild<QLabel*>(u"mainMenuAvatarPlaceholder"_s)->hide();
    }
    m_profileTexts->setCurrentIndex(1);
}

QCoro::Task<> MainMenuPage::_loadUserProfile() {
    // The coroutine's frame can outlive the page. Its locals stay valid then, but the members do
    // not, so self is checked after the wait and before any of them is used.
    QPointer self{this};
    if (!m_options.api || !m_options.api->currentUserId())
        co_return; // the card keeps its progress indicator
    try {
        auto profile = co_await m_options.api->fetchMenuProfile();
        if (!self)
            co_return;
        m_userProfile = std::move(profile);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcMainMenu) << "profile not read:" << e.what();
    }
    // Reached after a failure too, so an unreadable profile shows the general card instead of an
    // endless spinner.
    m_isLoadingProfile = false;
    _showProfile();
}

// Runs after the settings card is built, as the version line is made there, hidden. An application
// without a version keeps the line hidden, so a bare "Version" is not shown.
void MainMenuPage::_loadAppVersion() {
    m_appVersion = QCoreApplication::applicationVersion();
    if (m_versionLine) {
        m_versionLine->setText(u"Version "_s + m_appVersion);
        m_versionLine->setVisible(!m_appVersion.isEmpty());
    }
}

// ---- Administration ----

bool MainMenuPage::showsAdministration() const {
    // False until _loadOfficialAccount has brought an id, since isOfficialAccount refuses an empty
    // one. It compares with the user signed in at the moment of the call, so the result can change
    // while the page is open.
    return m_options.api && m_options.api->isOfficialAccount(m_officialUserId);
}

// The card is built hidden at its fixed place in the column. _loadOfficialAccount later only
// changes its visibility, so nothing has to be inserted between the other cards.
QWidget* MainMenuPage::_buildAdminEntry() {
    auto* card = new MenuCard(this);
    card->setObjectName(u"mainMenuAdminCard"_s);
    auto* entry = new MenuEntryRow(Icons::pixmap(u"dashboard"_s, ThemeData::of(this).colors.icon),
                                   u"إدارة هالفيو"_s, u"لوحة تحكم وإدارة المحتوى"_s, card);
    entry->setObjectName(u"mainMenuAdminEntry"_s);
    card->contentLayout()->addWidget(entry);
    connect(entry, &MenuEntryRow::clicked, this, &MainMenuPage::_openHalvioAdminSection);
    card->hide();
    m_adminEntry = card;
    return card;
}

// Like the profile loader, but a signed-out user simply keeps the entry hidden.
QCoro::Task<> MainMenuPage::_loadOfficialAccount() {
    QPointer self{this};
    if (!m_options.api || !m_options.api->currentUserId())
        co_return;
    try {
        auto official = co_await m_options.api->fetchOfficialUserId();
        if (!self)
            co_return;
        m_officialUserId = std::move(official);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcMainMenu) << "official account not read:" << e.what();
    }
    // Runs after a failure as well; no id has been stored then, so the entry stays hidden.
    m_adminEntry->setVisible(showsAdministration());
}

void MainMenuPage::_openHalvioAdminSection() {
    // Asked again at the click, because the session may have changed since the entry was shown.
    if (!showsAdministration())
        return;
    auto* content = new QWidget;
    content->setObjectName(u"mainMenuAdminSheet"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(0);
    auto* dashboard =
        new MenuEntryRow(entryIcon(sideMenu + u"administration.svg"_s, u"admin_panel_settings"_s),
                         u"لوحة إدارة هالفيو"_s, u"لوحة التحكم العامة"_s, content);
    auto* updates = new MenuEntryRow(Icons::pixmap(u"campaign"_s, ThemeData::of(this).colors.icon),
                                     u"Admin Panel"_s,
                                     u"رسائل النظام: تحديثات رسمية (تحديثات هالفيو)"_s, content);
    column->addWidget(dashboard);
    column->addWidget(MenuCard::divider(content));
    column->addWidget(updates);
    // The dashboard is the support inbox; it asks the backend again before it reads.
    connect(dashboard, &MenuEntryRow::clicked, this, [this, dashboard] {
        // The sheet is closed before the page is pushed, so it does not stay open once the
        // dashboard is there. The row is passed along to tell closeSheet which sheet is meant.
        closeSheet(dashboard);
        HalvioMessagesDashboardPage::Options options;
        options.settings = m_options.settings.api;
        options.messages = m_options.settings.messages;
        Navigator::of(this).push(new HalvioMessagesDashboardPage(options));
    });
    connect(updates, &MenuEntryRow::clicked, this, [this, updates] {
        closeSheet(updates);
        SettingsScreens::open(this, m_options.settings.officialUpdatesAdmin, u"Admin Panel"_s);
    });
    showBottomSheet(this, content);
}

// ---- Sections ----

QWidget* MainMenuPage::_buildSectionsSection() {
    // Builds one tile for each row of sectionEntries. The tiles start without an icon, because the
    // theme callback draws it in the theme's colour, and the counted ones are remembered for
    // _refreshCounts.
    auto* card = new MenuCard(this);
    card->setObjectName(u"mainMenuSections"_s);
    m_sectionsGrid = new MenuGrid(120, 12, card);
    m_sectionsGrid->setObjectName(u"mainMenuSectionsGrid"_s);
    for (const SectionEntry& entry : sectionEntries()) {
        auto* tile = new MenuTile(QPixmap(), entry.label);
        // The asset, or the entry's own icon in the brand colour; again after a theme change.
        AppTheme::onThemeChange(tile, [tile, entry] {
            tile->setIcon(MenuCard::assetPixmap(entry.svg, 36, entry.icon,
                                                ThemeData::of(tile).colors.primaryText));
        });
        const MainMenuSection section = entry.section;
        const QString label = entry.label;
        connect(tile, &MenuTile::clicked, this, [this, section, label] {
            // Emitting a signal with no receiver would leave the click without any visible effect,
            // so the user gets a notice in that case. Connecting sectionRequested is all it takes
            // to replace the notice.
            if (isSignalConnected(QMetaMethod::fromSignal(&MainMenuPage::sectionRequested)))
                Q_EMIT sectionRequested(section);
            else
                ScreenOpener::showNotAvailable(this, label);
        });
        m_sectionsGrid->addTile(tile);
        // Only these tiles are asked for a number later; the others cause no request.
        if (entry.counted)
            m_countedTiles.append({tile, entry.section});
    }
    card->contentLayout()->addWidget(m_sectionsGrid);
    m_sectionsToggle = toggleButton(u"mainMenuSectionsToggle"_s, card);
    card->contentLayout()->addWidget(m_sectionsToggle, 0, Qt::AlignHCenter);
    connect(m_sectionsToggle, &QPushButton::clicked, this, [this] {
        m_showAllSections = !m_showAllSections;
        _updateSectionsToggle();
    });
    // The toggle's icon is drawn in a theme colour, so the whole update runs again with the theme.
    // It leaves m_showAllSections alone, and an opened grid stays open.
    AppTheme::onThemeChange(m_sectionsToggle, [this] { _updateSectionsToggle(); });
    return card;
}

void MainMenuPage::_updateSectionsToggle() {
    const int total = int(sectionEntries().size());
    // With ten sections this gives 6 or 10. With only four it would give 4 either way, and the
    // toggle would be hidden as there is nothing more to show.
    m_sectionsGrid->setVisibleCount(m_showAllSections ? total : std::min(total, collapsedCount));
    m_sectionsToggle->setVisible(total > collapsedCount);
    const QColor color = ThemeData::of(this).colors.primaryText;
    m_sectionsToggle->setText(m_showAllSections ? u"إخفاء عرض المزيد"_s : u"عرض المزيد"_s);
    m_sectionsToggle->setIcon(
        Icons::icon(m_showAllSections ? u"expand_less"_s : u"expand_more"_s, color));
}

// Maps a section to its count request. A missing API, a signed-out user, a section without a
// request and a failure all give 0, so the caller needs no error handling.
QCoro::Task<int> MainMenuPage::_fetchSectionCount(MainMenuSection section) {
    if (!m_options.api || !m_options.api->currentUserId())
        co_return 0;
    MainMenuApi& api = *m_options.api;
    try {
        switch (section) {
        case MainMenuSection::Spaces:
            co_return co_await api.getMySpaceUpdatesCount();
        case MainMenuSection::Community:
            co_return co_await api.getCommunityUpdatesCount();
        default:
            break;
        }
    } catch (const std::exception& e) {
        qCDebug(lcMainMenu) << "section count not read:" << e.what();
    }
    co_return 0;
}

QCoro::Task<> MainMenuPage::_refreshCount(MenuTile* tile, MainMenuSection section) {
    QPointer self{this};
    // The tile is watched separately from the page, as it could be deleted while the page remains.
    QPointer guard{tile};
    // Only the latest request of a tile is shown.
    const int request = ++m_countRequests[tile];
    const int count = co_await _fetchSectionCount(section);
    // self must be tested first, since m_countRequests belongs to the page. Example: two refreshes
    // of one tile get the numbers 1 and 2; if the first answer comes last, the stored number is 2
    // and the late answer is dropped.
    if (!self || !guard || m_countRequests.value(tile) != request)
        co_return;
    tile->setCount(count);
}

// Starts the requests without waiting for one another, so a slow count does not hold up the other
// tile. It may be called again while requests run, as _refreshCount drops outdated answers.
void MainMenuPage::_refreshCounts() {
    for (const auto& [tile, section] : m_countedTiles)
        spawn(_refreshCount(tile, section), u"section count"_s);
}

// ---- Tools and linked apps ----

QWidget* MainMenuPage::_buildLinkedAppsSection() {
    // The box holds the heading, the card of tools and a separate area for the linked apps, in
    // that order.
    auto* box = new QWidget(this);
    box->setObjectName(u"mainMenuToolsSection"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(headingLabel(u"أدوات أخرى"_s, box));

    auto* card = new MenuCard(box);
    card->setObjectName(u"mainMenuTools"_s);
    m_toolsGrid = new MenuGrid(110, 8, card);
    m_toolsGrid->setObjectName(u"mainMenuToolsGrid"_s);
    for (const ToolEntry& entry : toolEntries()) {
        auto* tile = new MenuTile(QPixmap(), entry.label, entry.subtitle);
        AppTheme::onThemeChange(tile, [tile, entry] {
            tile->setIcon(MenuCard::assetPixmap(entry.svg, 40, entry.icon,
                                                ThemeData::of(tile).colors.primaryText));
        });
        // Every tool is a screen of its own area; those not there yet say so.
        const QString label = entry.label;
        // Only the label is captured, and it decides the target: two labels open pages directly,
        // every other one goes to the window's ScreenOpener. The snack bar is cleared first, so a
        // notice from an earlier tile is not taken for an answer to this click.
        connect(tile, &MenuTile::clicked, this, [this, label] {
            hideCurrentSnackBar(this);
            if (label == u"التلفاز"_s)
                Navigator::of(this).push(new HalvioLiveTvPage);
            else if (label == u"HLS Player"_s)
                Navigator::of(this).push(new HlsPlayerPage);
            else
                ScreenOpener::of(this).openPersonalTool(this, label);
        });
        m_toolsGrid->addTile(tile);
    }
    card->contentLayout()->addWidget(m_toolsGrid);
    m_toolsToggle = toggleButton(u"mainMenuToolsToggle"_s, card);
    card->contentLayout()->addWidget(m_toolsToggle, 0, Qt::AlignHCenter);
    connect(m_toolsToggle, &QPushButton::clicked, this, [this] {
        m_showAllTools = !m_showAllTools;
        _updateToolsToggle();
    });
    AppTheme::onThemeChange(m_toolsToggle, [this] { _updateToolsToggle(); });
    column->addWidget(card);

    // The linked apps get a box of their own, so _showLinkedApps can empty and refill it without
    // touching the tools above.
    m_linkedAppsBox = new QWidget(box);
    m_linkedAppsBox->setObjectName(u"mainMenuLinkedApps"_s);
    auto* apps = new QVBoxLayout(m_linkedAppsBox);
    apps->setContentsMargins(0, 0, 0, 0);
    apps->setSpacing(8);
    column->addWidget(m_linkedAppsBox);
    // Gives the box its first content; _loadLinkedApps calls this again when the answer is there.
    _showLinkedApps();
    return box;
}

void MainMenuPage::_updateToolsToggle() {
    // Nine or six tiles. The toggle is not hidden here as it is for the sections, since the fixed
    // table of tools is longer than the collapsed count.
    m_toolsGrid->setVisibleCount(m_showAllTools ? int(toolEntries().size()) : collapsedCount);
    const QColor color = ThemeData::of(this).colors.primaryText;
    m_toolsToggle->setText(m_showAllTools ? u"عرض أقل"_s : u"عرض المزيد"_s);
    m_toolsToggle->setIcon(
        Icons::icon(m_showAllTools ? u"expand_less"_s : u"expand_more"_s, color));
}

// Rebuilds the box from m_isLoadingLinkedApps and m_linkedApps: a spinner while loading, else one
// card for each app, and nothing at all for an empty list.
void MainMenuPage::_showLinkedApps() {
    auto* layout = m_linkedAppsBox->layout();
    // takeAt hands over the layout item only, so the widget and the item are deleted separately.
    // The widget goes at once and not through deleteLater, so this must not be called from a click
    // on one of these cards.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_isLoadingLinkedApps) {
        auto* spinner = new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, m_linkedAppsBox);
        spinner->setObjectName(u"mainMenuLinkedAppsLoading"_s);
        layout->addWidget(spinner);
        layout->setAlignment(spinner, Qt::AlignHCenter);
        return;
    }
    for (const LinkedApp& app : std::as_const(m_linkedApps)) {
        auto* card = new MenuCard(m_linkedAppsBox, 4);
        auto* entry = new MenuEntryRow(QPixmap(), app.appName, QString(), card);
        entry->setObjectName(u"mainMenuLinkedApp"_s);
        auto* row = qobject_cast<QHBoxLayout*>(entry->layout());
        // A web image, else the asset the row names, else the application's own icon.
        if (app.iconSource() == LinkedApp::IconSource::Network) {
            auto* icon = new NetworkImage(entry);
            icon->setObjectName(u"mainMenuLinkedAppNetworkIcon"_s);
            icon->setCornerRadius(8);
            icon->setFixedSize(40, 40);
            // iconSource gives Network only when iconUrl is set, so it can be read without a
            // check; the same holds for Asset below.
            icon->setUrl(QUrl(*app.iconUrl));
            row->insertWidget(0, icon);
        } else {
            const QString asset = app.iconSource() == LinkedApp::IconSource::Asset
                                      ? *app.iconUrl
                                      : u"assets/app-icon.png"_s;
            auto* icon = new QLabel(entry);
            icon->setObjectName(u"mainMenuLinkedAppIcon"_s);
            icon->setFixedSize(40, 40);
            icon->setPixmap(MenuCard::assetPixmap(asset, 40, u"apps"_s));
            row->insertWidget(0, icon);
        }
        card->contentLayout()->addWidget(entry);
        // The app is copied into the handler, so the click does not depend on m_linkedApps, which
        // the loader replaces.
        connect(entry, &MenuEntryRow::clicked, this,
                [this, app] { openLinkedApp(app, m_options.openLink); });
        layout->addWidget(card);
    }
}

QCoro::Task<> MainMenuPage::_loadLinkedApps() {
    QPointer self{this};
    QList<LinkedApp> apps;
    if (m_options.api && m_options.api->currentUserId()) {
        try {
            // Lives in the coroutine's frame, so the pointer stays valid across the wait.
            int skipped = 0;
            apps = co_await m_options.api->fetchLinkedApps(&skipped);
            if (!self)
                co_return;
            if (skipped > 0)
                qCDebug(lcMainMenu) << "linked apps: rows left out:" << skipped;
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qCDebug(lcMainMenu) << "linked apps not read:" << e.what();
        }
    }
    // A signed-out user and a failed read also come here, with an empty list. Clearing the flag
    // then removes the spinner, unlike the profile card, which keeps its spinner for a signed-out
    // user.
    m_linkedApps = std::move(apps);
    m_isLoadingLinkedApps = false;
    _showLinkedApps();
}

// Tries the deep link first and turns to the store link when the deep link is missing, refused or
// not opened. If the deep link fails and the store link fails too, open is called three times in
// all. With neither link usable nothing happens. open must hold a function, as calling an empty
// std::function throws.
void MainMenuPage::openLinkedApp(const LinkedApp& app,
                                 const std::function<bool(const QUrl&)>& open) {
    const auto deep = app.openableDeepLink();
    const auto store = app.openableStoreLink();
    if (deep && open(*deep))
        return;
    if (store && !open(*store))
        open(*store); // once more; its result is not looked at
}

// ---- Creators' academy ----

QWidget* MainMenuPage::_buildAcademySection() {
    auto* card = new MenuCard(this);
    card->setObjectName(u"mainMenuAcademy"_s);
    const QString folder = u"assets/Making money from content/"_s;
    // The icon colour is passed on in a dark theme only; in a light one the colour stays invalid.
    const QColor dark = ThemeData::of(this).isDark() ? ThemeData::of(this).colors.icon : QColor();
    struct Entry {
        QPixmap icon;
        QString title, subtitle;
    };
    const QList<Entry> entries{
        {MenuCard::assetPixmap(folder + u"analysis.svg"_s, 24, u"analytics"_s, dark),
         u"التحليلات"_s, u"عرض مقاييس الأداء والمخططات"_s},
        {MenuCard::assetPixmap(folder + u"earnings.svg"_s, 24, u"payments"_s, dark), u"الربح"_s,
         u"عرض الأرباح والمكافآت"_s},
        {Icons::pixmap(u"history"_s, ThemeData::of(this).colors.icon), u"سجل النشاطات"_s,
         u"عرض جميع العمليات المهمة التي قمت بها"_s},
    };
    // The studio's pages, through the window's screen opener.
    const QList<void (ScreenOpener::*)(QWidget*)> opens{&ScreenOpener::openStudioAnalytics,
                                                        &ScreenOpener::openEarnings,
                                                        &ScreenOpener::openActivityLog};
    const QStringList names{u"menuStudioAnalytics"_s, u"menuStudioEarnings"_s,
                            u"menuStudioActivityLog"_s};
    // entries, opens and names are parallel lists read with the same index. A new row needs an
    // item in all three, at the same position, or a click would open another row's page.
    for (int i = 0; i < entries.size(); ++i) {
        if (i > 0)
            card->contentLayout()->addWidget(MenuCard::divider(card));
        auto* row = new MenuEntryRow(entries[i].icon, entries[i].title, entries[i].subtitle, card);
        row->setObjectName(names[i]);
        // Holds which ScreenOpener method to call; the opener itself is looked up at the click.
        const auto open = opens[i];
        connect(row, &MenuEntryRow::clicked, this,
                [this, open] { (ScreenOpener::of(this).*open)(this); });
        card->contentLayout()->addWidget(row);
    }
    return card;
}

// ---- Settings and account ----

QWidget* MainMenuPage::_buildSettingsSection() {
    // Fills one card from top to bottom: two accordions of settings pages, support, web pages,
    // accounts, share, sign-out and the version line.
    auto* card = new MenuCard(this);
    card->setObjectName(u"mainMenuSettings"_s);
    auto* column = card->contentLayout();

    auto* settings = new MenuAccordion(entryIcon(general + u"الاعدادات.svg"_s, u"settings"_s),
                                       u"الإعدادات"_s, u"إعدادات التطبيق والخصوصية"_s, card);
    settings->setObjectName(u"settings_accordion"_s);
    const QString setting = u"assets/setting/"_s;
    // Each title is also the key under which _opensSettingsPage finds the page, so it must be
    // spelled the same in both places.
    for (const auto& [title, asset] : QList<std::pair<QString, QString>>{
             {u"إعدادات الإشعارات"_s, setting + u"اعدادات الاشعارات.svg"_s},
             {u"الإعدادات العامة"_s, setting + u"الاعدادات العامة.svg"_s},
             {u"الملف الشخصي"_s, setting + u"ادارة الحساب.svg"_s},
             {u"أدوات إضافية"_s, setting + u"الادوات.svg"_s},
             {u"اللغات"_s, setting + u"اللغات.svg"_s}}) {
        auto* entry = new MenuEntryRow(entryIcon(asset, u"tune"_s), title);
        // The notification page is not in the table of _opensSettingsPage, so it is connected
        // here. Passed on to that method, the title would only bring up the notice that the screen
        // is not available.
        if (title == u"إعدادات الإشعارات") {
            entry->setObjectName(u"mainMenuNotificationSettings"_s);
            connect(entry, &MenuEntryRow::clicked, this, [this] {
                NotificationsSettingsPage::Options options;
                options.settings = m_options.settings.userSettings;
                Navigator::of(this).push(new NotificationsSettingsPage(options));
            });
        } else {
            _opensSettingsPage(entry, title);
        }
        settings->addEntry(entry);
    }
    // Set before the connection below is made, so restoring the state does not come back through
    // the handler. From then on the handler keeps m_settingsExpanded in step with the user.
    settings->setExpanded(m_settingsExpanded);
    connect(settings, &MenuAccordion::expandedChanged, this,
            [this](bool open) { m_settingsExpanded = open; });
    column->addWidget(settings);

    auto* security =
        new MenuAccordion(entryIcon(general + u"الامان.svg"_s, u"security"_s),
                          u"الأمان والخصوصية"_s, u"إعدادات الحماية والخصوصية المتقدمة"_s, card);
    security->setObjectName(u"security_privacy_accordion"_s);
    const QString securityFolder = u"assets/Security settings/"_s;
    for (const auto& [title, asset] : QList<std::pair<QString, QString>>{
             {u"إعدادات الخصوصية"_s, securityFolder + u"اعدادات الخصوصية.svg"_s},
             {u"إعدادات الأمان"_s, securityFolder + u"اعدادات الامان.svg"_s},
             {u"إدارة الحساب"_s, securityFolder + u"ادارة الحساب.svg"_s}}) {
        auto* row = new MenuEntryRow(entryIcon(asset, u"lock"_s), title);
        // These titles are keys of the same table as those above.
        _opensSettingsPage(row, title);
        security->addEntry(row);
    }
    column->addWidget(security);

    column->addWidget(_buildSupportSection());
    column->addWidget(_buildPagesSection());

    auto* accounts = new MenuEntryRow(entryIcon(general + u"الحسابات.svg"_s, u"manage_accounts"_s),
                                      u"الحسابات"_s, u"إدارة الحسابات المتعددة"_s, card);
    accounts->setObjectName(u"mainMenuAccounts"_s);
    _opensSettingsPage(accounts, u"الحسابات"_s);
    column->addWidget(accounts);
    auto* share = new MenuEntryRow(entryIcon(general + u"شارك.svg"_s, u"share"_s),
                                   u"شارك التطبيق"_s, u"شارك التطبيق مع الأصدقاء"_s, card);
    share->setObjectName(u"mainMenuShare"_s);
    connect(share, &MenuEntryRow::clicked, this, &MainMenuPage::_openShareSheet);
    column->addWidget(share);

    column->addWidget(MenuCard::divider(card));
    auto* signOut = new MenuEntryRow(entryIcon(general + u"خروج.svg"_s, u"logout"_s, 24),
                                     u"تسجيل الخروج"_s, QString(), card);
    signOut->setObjectName(u"mainMenuSignOut"_s);
    signOut->setTitleStyle(AppTheme::styleSheet(AppTheme::Piece::MenuEntryDanger, this));
    // The click handler cannot wait for a coroutine itself, so the sign-out is started through
    // spawn.
    connect(signOut, &MenuEntryRow::clicked, this,
            [this] { spawn(_signOut(), u"main menu sign-out"_s); });
    column->addWidget(signOut);

    m_versionLine = new QLabel(card);
    m_versionLine->setObjectName(u"mainMenuVersion"_s);
    m_versionLine->setAlignment(Qt::AlignCenter);
    AppTheme::bind(m_versionLine, AppTheme::Piece::MenuVersionLine);
    // Stays hidden until _loadAppVersion has a version to put into it.
    m_versionLine->hide();
    column->addWidget(m_versionLine);
    return card;
}

// The fallback for a row whose title has no page: the click shows a notice that names the title.
void MainMenuPage::_showsNotAvailable(MenuEntryRow* entry, const QString& title) {
    connect(entry, &MenuEntryRow::clicked, this,
            [this, title] { ScreenOpener::showNotAvailable(this, title); });
}

// Finds the page for a title and connects the row to it. The table holds builder functions and not
// pages, so nothing is built for a row that is never clicked.
void MainMenuPage::_opensSettingsPage(MenuEntryRow* entry, const QString& title) {
    // A copy, captured by the builders below, so that they do not reach back into the page's
    // options. The pointers inside are dereferenced when a page is built, so security, api and
    // accounts must be set before their rows are clicked.
    const SettingsScreens screens = m_options.settings;
    const QHash<QString, std::function<QWidget*()>> pages{
        {u"الإعدادات العامة"_s,
         [screens] {
             GeneralSettingsPage::Options options;
             options.settings = screens.userSettings;
             return new GeneralSettingsPage(options);
         }},
        {u"الملف الشخصي"_s, [screens] { return new AccountSettingsPage(screens); }},
        {u"أدوات إضافية"_s, [screens] { return new ExtrasSettingsPage(screens); }},
        {u"اللغات"_s, [] { return new LanguageSettingsPage(); }},
        {u"إعدادات الخصوصية"_s,
         [screens] {
             PrivacySettingsPage::Options options;
             options.settings = screens.userSettings;
             return new PrivacySettingsPage(options);
         }},
        {u"إعدادات الأمان"_s, [screens] { return new SecuritySubPage(*screens.security); }},
        {u"إدارة الحساب"_s,
         [screens] { return new AccountManagementPage(*screens.api, *screens.accounts); }},
        {u"الحسابات"_s,
         [screens] {
             return new AccountsPage({*screens.accounts, screens});
         }},
    };
    // An unknown title gives an empty function, which the next line takes as having no page.
    const std::function<QWidget*()> build = pages.value(title);
    if (!build) {
        _showsNotAvailable(entry, title);
        return;
    }
    // The builder runs on each click, so the navigator gets a new page every time.
    connect(entry, &MenuEntryRow::clicked, this,
            [this, build] { Navigator::of(this).push(build()); });
}

// The rows follow the order of supportLinks(); a new support page needs only an entry in that
// table.
QWidget* MainMenuPage::_buildSupportSection() {
    auto* accordion =
        new MenuAccordion(entryIcon(general + u"التواصل.svg"_s, u"support_agent"_s),
                          u"التواصل والدعم"_s, u"صفحات المساعدة والدعم والتواصل"_s, this);
    accordion->setObjectName(u"support_accordion"_s);
    for (const ExternalPageLink& link : supportLinks())
        accordion->addEntry(_buildExternalPageTile(link), true);
    return accordion;
}

// Works like the support section, with the rows of informationLinks().
QWidget* MainMenuPage::_buildPagesSection() {
    auto* accordion = new MenuAccordion(entryIcon(general + u"الصفحات.svg"_s, u"description"_s),
                                        u"الصفحات"_s, u"صفحات النظام والمعلومات"_s, this);
    accordion->setObjectName(u"pages_accordion"_s);
    for (const ExternalPageLink& link : informationLinks())
        accordion->addEntry(_buildExternalPageTile(link), true);
    return accordion;
}

QWidget* MainMenuPage::_buildExternalPageTile(const ExternalPageLink& link) {
    auto* entry = new MenuEntryRow(entryIcon(link.iconAsset, u"article"_s), link.title);
    entry->setObjectName(u"mainMenuExternalPage"_s);
    // Without a site address the program's own page of the subject opens, if it has one.
    const Route own = link.route != Route::None     ? link.route
                      : m_options.webSite.isEmpty() ? link.ownPage
                                                    : Route::None;
    if (own != Route::None) {
        const Route route = own;
        connect(entry, &MenuEntryRow::clicked, this, [this, route] {
            // Tested before the menu is closed; without a router the user would otherwise lose the
            // menu and get no page in return.
            if (!appRouter())
                return;
            // The page shows under the menu's navigator: close the menu first.
            if (auto* nav = Navigator::maybeOf(this))
                nav->popUntil([](QWidget*) { return false; });
            pushRoute(this, route);
        });
        return entry;
    }
    // No route applies and there is no site to build an address from. The row stays in the list,
    // and its click explains that the page cannot be opened.
    if (m_options.webSite.isEmpty()) {
        connect(entry, &MenuEntryRow::clicked, this,
                [this] { showSnackBar(this, u"تعذر فتح الصفحة حالياً"_s, {.durationMs = 4000}); });
        return entry;
    }
    // The same joining rule as in webSitePage, but with the site from the page's options instead
    // of the one in AppConfig.
    QString site = m_options.webSite;
    while (site.endsWith(u'/'))
        site.chop(1);
    const QUrl url(site + link.path);
    connect(entry, &MenuEntryRow::clicked, this,
            [this, url] { spawn(_openExternalPage(url), u"main menu web page"_s); });
    return entry;
}

// An invalid address, a false result and an exception all leave opened false and end in the same
// notice. An empty openLink is covered as well, because calling it throws an exception derived
// from std::exception.
QCoro::Task<> MainMenuPage::_openExternalPage(QUrl url) {
    QPointer self{this};
    bool opened = false;
    try {
        opened = url.isValid() && m_options.openLink(url);
    } catch (const std::exception& e) {
        qCDebug(lcMainMenu) << "web page not opened:" << e.what();
    }
    // The page may have gone while openLink ran, and the snack bar needs it as its place.
    if (!opened && self)
        showSnackBar(this, u"تعذر فتح الصفحة حالياً"_s, {.durationMs = 4000});
    co_return;
}

// The link is worked out once, when the sheet opens, so copying and sharing use the same one.
void MainMenuPage::_openShareSheet() {
    const QString channel = channelLink();
    const QString shareText = u"تطبيق هالفيو — انضم الآن: "_s + channel;
    auto* content = new QWidget;
    content->setObjectName(u"mainMenuShareSheet"_s);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 8, 12, 16);
    const QColor iconColor = ThemeData::of(this).colors.icon;
    auto* copy =
        new MenuEntryRow(Icons::pixmap(u"content_copy"_s, iconColor), u"نسخ الرابط"_s, {}, content);
    // Both rows act at once and lead to no further page, so their trailing icon is removed.
    copy->setTrailingIcon({});
    auto* other = new MenuEntryRow(Icons::pixmap(u"more_horiz"_s, iconColor),
                                   u"مشاركة عبر طرق أخرى"_s, {}, content);
    other->setTrailingIcon({});
    column->addWidget(copy);
    column->addWidget(other);
    QPointer self{this};
    // The row is the context of the connection, so the handler goes with the sheet. The page is
    // reached through self and checked, as it is needed only for the confirmation.
    connect(copy, &MenuEntryRow::clicked, copy, [self, copy, channel] {
        QApplication::clipboard()->setText(channel);
        closeSheet(copy);
        if (self)
            showSnackBar(self, u"تم نسخ الرابط"_s, {.durationMs = 4000});
    });
    // The text and the open function are copied in, so this handler does not use the page at all.
    connect(other, &MenuEntryRow::clicked, other, [other, shareText, open = m_options.openLink] {
        closeSheet(other);
        // The desktop's share facility is the mail composer.
        QUrl mail(u"mailto:"_s);
        // Subject and body travel as query items of the mail address. No recipient is given, so
        // the user chooses one in the mail program.
        QUrlQuery query;
        query.addQueryItem(u"subject"_s, u"هالفيو - انضم الآن"_s);
        query.addQueryItem(u"body"_s, shareText);
        mail.setQuery(query);
        open(mail);
    });
    showBottomSheet(this, content);
}

// Asks first and signs out through the function it hands over. Nothing of the page is used after
// the wait, because the page may be gone by then.
QCoro::Task<> MainMenuPage::_signOut() {
    AccountsApi* accounts = m_options.settings.accounts;
    // Captures the accounts pointer by value and not this, so the sign-out can run without the
    // page. The pointer must be set and stay valid until the sign-out has finished.
    std::function<QCoro::Task<>()> signOut = [accounts] { return accounts->signOut(); };
    const QString question = u"هل أنت متأكد أنك تريد تسجيل الخروج؟"_s;
    co_await confirmAndSignOut(this, question, std::move(signOut));
}

} // namespace halvio
