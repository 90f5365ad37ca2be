// The settings screens on the process's own signed-in client: every entry of the settings page
// and its hubs opens its screen (or the "not available yet" page), the switches and choices
// are stored for real, the password change keeps the session and takes passwords as typed,
// the deletion wizard marks the account and ends its sessions (a sign-in restores it), a
// failed account switch keeps the account, and two-factor goes on and off with real codes.
// Each screen is saved at 500, 900 and 1400 px, light and dark.
#include "app/accounts/accounts_api.h"
#include "app/accounts/auth_form_field.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/security/security_service.h"
#include "app/settings/account_deletion_page.h"
#include "app/settings/account_management_page.h"
#include "app/settings/account_settings_page.h"
#include "app/settings/accounts_page.h"
#include "app/settings/app_settings_page.h"
#include "app/settings/change_email_page.h"
#include "app/settings/change_password_page.h"
#include "app/settings/delete_account_page.h"
#include "app/settings/device_management_page.h"
#include "app/settings/email_verification_page.h"
#include "app/settings/extras_settings_page.h"
#include "app/settings/general_settings_page.h"
#include "app/settings/interface_choices.h"
#include "app/settings/language_settings_page.h"
#include "app/settings/login_alerts_page.h"
#include "app/settings/messages_service.h"
#include "app/settings/privacy_settings_page.h"
#include "app/settings/security_privacy_page.h"
#include "app/settings/security_sub_page.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_section.h"
#include "app/settings/step_indicator.h"
#include "app/settings/suspicious_activity_page.h"
#include "app/settings/switch_tile.h"
#include "app/settings/two_factor_auth_page.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;

namespace {

// Milliseconds given to the QTRY macros. They return as soon as their condition holds, so the long
// limit costs time only when a test is failing.
constexpr int kWait = 45000;

// RFC 6238 code of `secret` (base32) at 30-second step `step`.
QString totp(const QString& secret, qint64 step) {
    // Base32 carries 5 bits per character, so bits are collected in a buffer and taken out as
    // bytes once 8 are there. For "ME": M is 12 and E is 4, the buffer is 12 * 32 + 4 = 388 with
    // 10 bits, and 388 >> 2 = 97 gives the byte 0x61, leaving 2 bits for the next character.
    QByteArray key;
    quint64 buffer = 0;
    int bits = 0;
    for (QChar c : secret.toUpper()) {
        const int v = c >= u'A' && c <= u'Z'   ? c.unicode() - u'A'
                      : c >= u'2' && c <= u'7' ? c.unicode() - u'2' + 26
                                               : -1;
        // Characters outside the base32 alphabet, such as spaces or "=" padding, add no bits, so a
        // secret written in groups gives the same key.
        if (v < 0)
            continue;
        // Bytes already taken out are not cleared from the buffer. They move up and drop off its
        // top, which is well defined for an unsigned type, and the & 0xff below keeps them out of
        // the next byte.
        buffer = (buffer << 5) | quint64(v);
        bits += 5;
        if (bits >= 8) {
            key.append(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    // The message to sign is the step as 8 bytes, most significant first, so the loop fills from
    // the end. Step 0x0102 puts 0x02 in counter[7], 0x01 in counter[6], and zeros before them.
    QByteArray counter(8, '\0');
    for (int i = 7; i >= 0; --i, step >>= 8)
        counter[i] = char(step & 0xff);
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    // The low four bits of the last byte choose where the code is read. The offset is at most 15,
    // so offset + 3 is at most 18 and stays inside the 20 bytes of a SHA-1 result.
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    // The top bit is dropped to leave a 31-bit number. The casts to quint8 matter because char may
    // be signed, and a byte from 0x80 up would otherwise fill the upper bits with ones.
    const quint32 bin = (quint32(quint8(mac[offset]) & 0x7f) << 24) |
                        (quint32(quint8(mac[offset + 1])) << 16) |
                        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    // Padded with zeros to six digits, since the code is typed as text: 4207 becomes "004207".
    return u"%1"_s.arg(bin % 1000000, 6, 10, QLatin1Char('0'));
}

// Unix time in whole 30-second steps, the unit totp() takes: second 59 is still step 1, second 60
// is step 2.
qint64 nowStep() {
    return QDateTime::currentSecsSinceEpoch() / 30;
}

// Stands in for a screen that belongs to another part of the app. The object name, "stub:" plus
// the name, is what the rows of entriesOpenTheirScreens compare with to tell which factory was
// called.
QWidget* stub(const QString& name) {
    auto* page = new QLabel(name);
    page->setObjectName(u"stub:"_s + name);
    return page;
}

// The settings calls of the process's client, as the composition root hands them over.
UserSettingsApi& processSettings() {
    // Built on the first call, which must come after initTestCase has initialised the client. It
    // is never deleted, so pages may keep a pointer to it for the rest of the process. The three
    // functions below work the same way.
    static auto* api = new UserSettingsApi(SupabaseService::instance().client());
    return *api;
}

// The settings screens' calls of the process's client.
SettingsApi& processSettingsApi() {
    static auto* api = new SettingsApi(SupabaseService::instance().client());
    return *api;
}

// The support inbox messages of the process's client.
MessagesService& processMessages() {
    static auto* messages = new MessagesService(SupabaseService::instance().client());
    return *messages;
}

// The account-security layer of the process's client.
SecurityService& processSecurity() {
    static auto* security = new SecurityService(SupabaseService::instance().client());
    return *security;
}

// The four service pointers refer to objects that live as long as the process, so the returned
// struct can be copied into page options freely. Each factory makes a new stub on every call,
// because an opened page is a widget of its own.
SettingsScreens stubScreens() {
    SettingsScreens s;
    s.userSettings = &processSettings();
    s.security = &processSecurity();
    s.api = &processSettingsApi();
    s.messages = &processMessages();
    s.profileInfo = [] { return stub(u"profileInfo"_s); };
    s.savedItems = [] { return stub(u"savedItems"_s); };
    s.blockedUsers = [] { return stub(u"blockedUsers"_s); };
    s.profileVisitors = [] { return stub(u"profileVisitors"_s); };
    s.hiddenPosts = [] { return stub(u"hiddenPosts"_s); };
    s.hiddenComments = [] { return stub(u"hiddenComments"_s); };
    s.chatSettings = [] { return stub(u"chatSettings"_s); };
    s.sentRequests = [] { return stub(u"sentRequests"_s); };
    s.adminSystemMessages = [] { return stub(u"adminSystemMessages"_s); };
    return s;
}

// A window holding `page` under a navigator.
struct Shown {
    // The window is owned here, and the layout and navigator become its children, so they go when
    // the Shown leaves scope. The tests therefore never delete the pages they hand over.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Navigator* nav = nullptr;
    // The default of 500 px is also the narrowest width that shoot() measures.
    explicit Shown(QWidget* page, int width = 500) {
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the navigator gets the full window width, so the page is laid out at
        // exactly the width being tested.
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(page);
        layout->addWidget(nav);
        window->resize(width, 900);
        window->show();
    }
};

// The deepest shown widget asking for the widest minimum (one whose minimum is ignored aside).
QWidget* widestMinimum(QWidget* window) {
    // Stays null when no widget qualifies, which pastTheSides allows for when it builds its
    // message.
    QWidget* widest = nullptr;
    int most = -1;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Visibility is asked relative to the window, so pages hidden behind the current one do
        // not count. Child widgets that are windows themselves are left out, since they have their
        // own size and do not widen this one.
        if (!w->isVisibleTo(window) || w->isWindow() ||
            w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            continue;
        // A widget can be kept wide by a minimum set on it or by the hint worked out from its
        // contents, so the larger of the two counts.
        const int minimum = std::max(w->minimumWidth(), w->minimumSizeHint().width());
        // With >= a child that ties with its parent replaces it. If a button needs 620 px, its
        // container reports at least 620 too, and naming the button is what helps to find the
        // cause.
        if (minimum >= most) // children come after their parents
            widest = w, most = minimum;
    }
    return widest;
}

// The first shown widget reaching past the window's sides (a child whose minimum is wider than
// the window pushes the page out and cuts it off, or widens the window itself), or nothing.
QString pastTheSides(QWidget* window, int width) {
    // This has to come first. A top-level layout can hold the window at its minimum size, so a
    // resize to 500 may leave it 620 px wide. All children then fit inside the wider window and
    // the loop below would find nothing.
    if (window->width() > width) {
        QWidget* w = widestMinimum(window);
        return u"the window is %1 px wide, not %2: %3 (%4) asks for %5"_s.arg(window->width())
            .arg(width)
            .arg(w ? w->objectName() : QString(),
                 w ? QString::fromLatin1(w->metaObject()->className()) : QString())
            .arg(w ? w->minimumSizeHint().width() : 0);
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || w->isWindow())
            continue;
        // The position is mapped to the window because x() alone is relative to the direct parent.
        const int left = w->mapTo(window, QPoint(0, 0)).x();
        // One pixel of rounding is allowed on each side. In a 500 px window a widget at 480 may be
        // 21 px wide (501), while 22 px (502) is reported.
        if (left < -1 || left + w->width() > window->width() + 1)
            return u"%1 (%2) at %3, %4 px wide in %5"_s
                .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()))
                .arg(left)
                .arg(w->width())
                .arg(window->width());
    }
    // An empty text means that everything fits, which is what shoot() checks for.
    return {};
}

// Checks the layout as well as taking pictures: each call resizes the window to three widths in
// two themes and measures each of the six before saving it. The window is left at 1400 px, so a
// test that calls this twice does not start the second time at its first width.
void shoot(QWidget* window, const QString& name) {
    // After a step page's 300 ms fade, so the step shows in the pictures.
    QTest::qWait(350);
    for (const int width : {500, 900, 1400})
        for (const bool dark : {false, true}) {
            // The mode notifier and the application's theme are two separate pieces of state and
            // are switched together, so that widgets reading either one agree in the picture.
            themeModeNotifier().set(dark ? ThemeMode::Dark : ThemeMode::Light);
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            window->resize(width, 900);
            // Lets the pending resize, layout and style events run, since the measurements below
            // would otherwise see the geometry of the previous width.
            QCoreApplication::processEvents();
            const QString past = pastTheSides(window, width);
            // A failure here marks the running test as failed but returns only from shoot(); the
            // calling test goes on with its next line.
            QVERIFY2(past.isEmpty(), qPrintable(name + u": "_s + past));
            // For the name "privacy" at 500 px this gives settings_privacy_500 and
            // settings_privacy_500_dark.
            test::saveScreenshot(window, u"settings_%1_%2%3"_s.arg(name).arg(width).arg(
                                             dark ? u"_dark"_s : QString()));
        }
    // Theme and mode are shared by the whole process, so the light default from initTestCase is
    // put back for whatever runs next.
    themeModeNotifier().set(ThemeMode::Light);
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

} // namespace

// Qt Test runs the slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and a slot ending in _data supplies the rows for the slot of the same
// name. The tests share one process-wide client, preference store and set of notifiers. Those that
// talk to the backend make their own user, apart from entriesOpenTheirScreens, which reuses a
// session, and tests that change a shared notifier set it back.
class SettingsScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void entriesOpenTheirScreens_data();
    void entriesOpenTheirScreens();
    void settingsPageStoresItsSwitches();
    void storedTextFactor_data();
    void storedTextFactor();
    void textSizeSavedClamped();
    void privacyChoicesOneKeyEach();
    void newPasswordRules_data();
    void newPasswordRules();
    void passwordChangeKeepsTheSession();
    void emailAddressRules_data();
    void emailAddressRules();
    void emailChangeWithTheOutboxCodes();
    void deletionWordRules_data();
    void deletionWordRules();
    void deletionMarksAndEndsSessions();
    void savedAccountTexts_data();
    void savedAccountTexts();
    void failedSwitchKeepsTheAccount();
    void twoFactorOnAndOff();
    void securityPagesShowTheirRows();
    void deletionRequestForm();
    void cleanupTestCase();

private:
    // Built together with the test object, before initTestCase runs, which is why that method can
    // check it and read the backend's address from it.
    BackendHarness harness;
    BackendHarness::User signIn(const QString& tag);
    // Reads the stored row with admin rights, so that a test compares with what the backend holds
    // and not with what a page remembers. When the user has no row the result is an empty object,
    // whose values are undefined and equal neither true nor false.
    QJsonObject settingsRow(const QString& userId) const {
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/user_settings?user_id=eq."_s + userId).toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    // Writes the row whether or not the user already has one: the conflict on user_id together
    // with the merge-duplicates preference turns the insert into an update of the given columns.
    // Without them a second row for the same user would be a conflict.
    void putSettings(const QJsonObject& row) {
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s, row,
                           {{"Prefer", "resolution=merge-duplicates"}})
                    .ok());
    }
};

void SettingsScreensTest::initTestCase() {
    // Test mode comes before anything that may look up a path through QStandardPaths, so that the
    // clearing on the next line happens after the switch to test locations.
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    // Set before the client exists, so that sessions saved later go to memory and not to the
    // keychain of the machine running the tests.
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    // When initTestCase fails, Qt Test skips all the test functions, so a backend that did not
    // start is reported once here and not by every test.
    QVERIFY2(harness.valid(), "the backend fixture did not start");
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // Each client() call in the tests and in the process...() helpers depends on this having
    // finished.
    QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
}

void SettingsScreensTest::cleanupTestCase() {
    // Qt Test calls this after the last test function, also when some of them failed.
    test::settleProcessClient();
}

// Makes a new user and signs the process's client in as that user. Callers have to check valid()
// on the result, since a failure is not reported in any other way.
BackendHarness::User SettingsScreensTest::signIn(const QString& tag) {
    const BackendHarness::User user = harness.createUser(tag);
    // signInClient answers with an error text, so empty means success. When the user could not be
    // created, the sign-in is not tried and that invalid user is returned as it is.
    if (user.valid() && !test::signInClient(SupabaseService::instance().client(), user).isEmpty())
        return {};
    return user;
}

// Each row names a hub, the object name of the tile to click there and the object name of the page
// that must open. There are 35 rows: 24 from the shared list, one for languages, three for the
// security hub, four for its sub-page and three for account management.
void SettingsScreensTest::entriesOpenTheirScreens_data() {
    QTest::addColumn<QString>("hub");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("opens");
    // These twelve entries are on the settings page and also on one of two hubs, so each gives two
    // rows. The same tile must open the same screen from both places.
    const QList<std::pair<QString, QString>> shared{
        {u"settings_profile_info"_s, u"stub:profileInfo"_s},
        {u"settings_verify_account"_s, u"notAvailablePage"_s},
        {u"settings_saved_items"_s, u"stub:savedItems"_s},
        {u"settings_story_archive"_s, u"notAvailablePage"_s},
        {u"settings_watch_later"_s, u"notAvailablePage"_s},
        {u"settings_blocked_users"_s, u"stub:blockedUsers"_s},
        {u"settings_profile_visitors"_s, u"stub:profileVisitors"_s},
        {u"settings_hidden_posts"_s, u"stub:hiddenPosts"_s},
        {u"settings_hidden_comments"_s, u"stub:hiddenComments"_s},
        {u"settings_chat_settings"_s, u"stub:chatSettings"_s},
        {u"settings_sounds"_s, u"sound_settings_page"_s},
        {u"settings_sent_requests"_s, u"stub:sentRequests"_s}};
    for (const auto& [entry, opens] : shared) {
        QTest::newRow(qPrintable(u"settings "_s + entry)) << u"settings"_s << entry << opens;
        // Three of the shared entries are on the account hub, the other nine on the extras hub.
        const bool account = entry == u"settings_profile_info" ||
                             entry == u"settings_verify_account" ||
                             entry == u"settings_saved_items";
        const QString hub = account ? u"account"_s : u"extras"_s;
        // The hub's name in the row's tag keeps the two rows of one entry apart in the test
        // output.
        QTest::newRow(qPrintable(hub + u" "_s + entry)) << hub << entry << opens;
    }
    QTest::newRow("settings languages")
        << u"settings"_s << u"settings_languages"_s << u"language_settings_page"_s;
    for (const auto& [entry, opens] : QList<std::pair<QString, QString>>{
             {u"security_privacy_settings"_s, u"privacy_settings_page"_s},
             {u"security_security_settings"_s, u"security_sub_page"_s},
             {u"security_account_management"_s, u"account_management_page"_s}})
        QTest::newRow(qPrintable(u"security "_s + entry)) << u"security"_s << entry << opens;
    for (const auto& [entry, opens] : QList<std::pair<QString, QString>>{
             {u"security_two_factor"_s, u"two_factor_page"_s},
             {u"security_login_alerts"_s, u"login_alerts_page"_s},
             {u"security_suspicious"_s, u"suspicious_activity_page"_s},
             {u"security_devices"_s, u"device_management_page"_s}})
        QTest::newRow(qPrintable(u"security-sub "_s + entry))
            << u"security-sub"_s << entry << opens;
    for (const auto& [entry, opens] : QList<std::pair<QString, QString>>{
             {u"manage_change_email"_s, u"notAvailablePage"_s},
             {u"manage_change_password"_s, u"change_password_page"_s},
             {u"manage_delete_account"_s, u"delete_account_page"_s}})
        QTest::newRow(qPrintable(u"manage "_s + entry)) << u"manage"_s << entry << opens;
}

void SettingsScreensTest::entriesOpenTheirScreens() {
    QFETCH(QString, hub);
    QFETCH(QString, entry);
    QFETCH(QString, opens);
    // This runs once for each row, so a session that is already there is used again instead of
    // making 35 users.
    if (!SupabaseService::instance().client().auth().currentSession())
        QVERIFY(signIn(u"settings-entries"_s).valid());
    QWidget* page = nullptr;
    // The last branch takes whatever is not named above it, which is "manage" in the present rows.
    // A new hub in the data needs a branch of its own, or its tiles are looked for on the account
    // management page.
    if (hub == u"settings") {
        AppSettingsPage::Options options;
        options.screens = stubScreens();
        options.settings = &processSettings();
        options.api = &processSettingsApi();
        page = new AppSettingsPage(options);
    } else if (hub == u"account") {
        page = new AccountSettingsPage(stubScreens());
    } else if (hub == u"extras") {
        page = new ExtrasSettingsPage(stubScreens());
    } else if (hub == u"security") {
        page = new SecurityPrivacyPage(stubScreens());
    } else if (hub == u"security-sub") {
        page = new SecuritySubPage(processSecurity());
    } else {
        page = new AccountManagementPage(processSettingsApi(), test::processAccounts());
    }
    Shown shown(page);
    QWidget* tile = test::findByName(page, entry);
    QVERIFY2(tile, qPrintable(entry));
    // The click is a mouse event sent to the tile, so the page has to be laid out and shown first.
    QVERIFY(test::waitFor([&] { return tile->isVisible(); }));
    test::click(tile);
    // Both conditions are polled together because the new page need not be current at the moment
    // the click returns. On failure the message names the page that is current instead.
    QVERIFY2(test::waitFor([&] {
                 return shown.nav->currentPage() != page &&
                        shown.nav->currentPage()->objectName() == opens;
             }),
             qPrintable(shown.nav->currentPage()->objectName()));
    // Back shows the hub again, unchanged.
    shown.nav->goBack();
    // The pointers are compared, so the hub must be the same object as before and not a newly
    // built page of the same kind.
    QVERIFY(test::waitFor([&] { return shown.nav->currentPage() == page; }));
}

void SettingsScreensTest::settingsPageStoresItsSwitches() {
    const auto user = signIn(u"settings-switches"_s);
    QVERIFY(user.valid());
    // Any stored choice is dropped so that the switch starts at its default, which is on. Only
    // then does the single click below turn it off.
    PreferenceStore::instance().remove(InterfaceChoices::autoPlayKey);
    AppSettingsPage::Options options;
    options.screens = stubScreens();
    options.settings = &processSettings();
    options.api = &processSettingsApi();
    auto* page = new AppSettingsPage(options);
    // Attached before the page is shown and the event loop runs, so that the answer cannot arrive
    // unseen.
    QSignalSpy admin(page, &AppSettingsPage::adminChecked);
    Shown shown(page);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWait);
    // The user is new and has chosen nothing, so every notification switch has to show its
    // default, which is on.
    for (const auto& s : AppSettingsPage::notificationSwitches())
        QVERIFY(page->switchFor(s.key)->value());
    // The administrator check has a signal of its own and may finish after the settings have
    // loaded, so it is waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(admin.size(), 1, kWait);
    QCOMPARE(admin.first().first().toBool(), false);
    QVERIFY(!page->adminSection());
    shoot(shown.window.get(), u"app_settings"_s);

    page->switchFor(u"notify_like"_s)->checkBox()->click();
    page->autoPlaySwitch()->checkBox()->click();
    // Created after the two clicks, so that it counts only what is emitted from here on.
    QSignalSpy saved(page, &AppSettingsPage::saved);
    // Both saves are started before either is awaited, so the second call meets the first one
    // still running. Both tasks must finish without error while saved is emitted only once.
    auto first = page->_saveSettings();
    auto second = page->_saveSettings();
    // The tasks are moved because a QCoro task cannot be copied.
    QVERIFY(await(std::move(first)).ok());
    QVERIFY(await(std::move(second)).ok());
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, kWait);
    const QJsonObject row = settingsRow(user.id);
    // Compared as a JSON value, not through toBool(), which would also give false when the key is
    // missing from the row.
    QCOMPARE(row.value(u"notify_like"_s), QJsonValue(false));
    // This switch was not touched, so it shows that the save keeps the other choices on.
    QCOMPARE(row.value(u"notify_chat"_s), QJsonValue(true));
    QCOMPARE(PreferenceStore::instance().getBool(InterfaceChoices::autoPlayKey), false);
    QCOMPARE(autoPlayVideosNotifier().value(), false);
    // The auto-play choice is held for the whole process, so it is turned on again for the tests
    // that follow.
    InterfaceChoices::setAutoPlay(true, PreferenceStore::instance());

    // An administrator sees the administrator's block.
    QVERIFY(!harness
                 .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user.id,
                            QJsonObject{{u"is_admin"_s, true}})
                 .isNull());
    // The flag was written directly to the backend, so a second page is built to run the
    // administrator check again.
    auto* again = new AppSettingsPage(options);
    Shown adminShown(again);
    QTRY_VERIFY_WITH_TIMEOUT(again->adminSection() != nullptr, kWait);
    shoot(adminShown.window.get(), u"app_settings_admin"_s);
}

void SettingsScreensTest::storedTextFactor_data() {
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<double>("read"); // -1: ignored
    // Rows with a number in "read" must give exactly that factor, and the text "1.3" counts the
    // same as the number. Rows with -1 must give no value at all.
    QTest::newRow("number") << QJsonValue(1.3) << 1.3;
    QTest::newRow("numeric text") << QJsonValue(u"1.3"_s) << 1.3;
    QTest::newRow("not a number") << QJsonValue(u"abc"_s) << -1.0;
    // A default QJsonValue is JSON null, as a column without a value arrives.
    QTest::newRow("absent") << QJsonValue() << -1.0;
}

void SettingsScreensTest::storedTextFactor() {
    QFETCH(QJsonValue, stored);
    QFETCH(double, read);
    const auto factor = InterfaceChoices::readScale(stored);
    // The -1 of the data rows is turned into "no value" here: for "abc" read is -1, so has_value()
    // must be false.
    QCOMPARE(factor.has_value(), read >= 0);
    // The factor may be read only when there is one; for the ignored rows the comparison above is
    // the whole test.
    if (factor)
        QCOMPARE(*factor, read);
}

void SettingsScreensTest::textSizeSavedClamped() {
    const auto user = signIn(u"settings-text-size"_s);
    QVERIFY(user.valid());
    // Written with admin rights, past the page, which saves no more than 1.6. This is how a stored
    // factor of 2.0 gets there for the page to load.
    putSettings({{u"user_id"_s, user.id},
                 {u"font_scale"_s, u"custom"_s},
                 {u"font_scale_value"_s, 2.0},
                 {u"ui_style"_s, u"rounded"_s}});
    auto* page = new GeneralSettingsPage({.settings = &processSettings()});
    Shown shown(page);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWait);
    // The loaded 2.0 is shown as it is stored, not limited: loading alone changes nothing, and so
    // the save button is still disabled below.
    QVERIFY(page->percentLine()->text().endsWith(u"200%"_s));
    QCOMPARE(page->uiStyle(), u"rounded"_s);
    QVERIFY(!page->saveButton()->isEnabled());
    shoot(shown.window.get(), u"general"_s);
    // A preset after the slider: its factor; then the stored 2.0 saved as 1.6.
    page->_changeFontScale(u"small"_s);
    QCOMPARE(page->customFactor(), 0.85);
    QVERIFY(page->percentLine()->text().endsWith(u"85%"_s));
    // The factor is now 2.0 again after the preset's 0.85, and this choice makes the save button
    // available.
    page->_setCustomFontScale(2.0);
    QVERIFY(page->saveButton()->isEnabled());
    QVERIFY(await(page->_saveFontScaleChanges()).ok());
    // The limit applies on saving: 2.0 becomes 1.6. The same number has to reach the backend row,
    // the local preference and the live notifier, or the text size would differ after a restart or
    // on another device.
    QCOMPARE(settingsRow(user.id).value(u"font_scale_value"_s).toDouble(), 1.6);
    QCOMPARE(PreferenceStore::instance().getDouble(InterfaceChoices::fontScaleValueKey), 1.6);
    QCOMPARE(customFontScaleNotifier().value(), 1.6);
    QVERIFY(!page->hasUnsavedChanges());
    // Both notifiers are shared by the process. Without this the pages of later tests would be
    // built with the enlarged text.
    fontScaleNotifier().set(u"medium"_s);
    customFontScaleNotifier().set(1.0);
}

void SettingsScreensTest::privacyChoicesOneKeyEach() {
    const auto user = signIn(u"settings-privacy"_s);
    QVERIFY(user.valid());
    // The stories choice is stored as "none" so that a save sending the page's other values along,
    // or a default for them, could be noticed in the row afterwards.
    putSettings({{u"user_id"_s, user.id},
                 {u"post_visibility"_s, u"public"_s},
                 {u"privacy_stories"_s, u"none"_s}});
    auto* page = new PrivacySettingsPage({.settings = &processSettings()});
    QSignalSpy saved(page, &PrivacySettingsPage::saved);
    Shown shown(page);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kWait);
    // The row holds short codes while the lists show Arabic labels: "public" appears as the word
    // for everyone and "none" as the word for nobody.
    QCOMPARE(page->listFor(u"post_visibility"_s)->currentText(), u"الجميع"_s);
    QCOMPARE(page->listFor(u"post_visibility"_s)->count(), 2);
    QCOMPARE(page->listFor(u"privacy_stories"_s)->currentText(), u"لا أحد"_s);
    shoot(shown.window.get(), u"privacy"_s);
    // Only the changed key goes: the stories choice stays as stored.
    QVERIFY(await(page->_saveSetting(u"privacy_messages"_s, u"none"_s)).ok());
    QVERIFY(await(page->_saveSetting(u"profile_locked"_s, true)).ok());
    const QJsonObject row = settingsRow(user.id);
    QCOMPARE(row.value(u"privacy_messages"_s).toString(), u"none"_s);
    QCOMPARE(row.value(u"privacy_stories"_s).toString(), u"none"_s);
    QCOMPARE(row.value(u"post_visibility"_s).toString(), u"public"_s);
    // profile_locked is looked up in the profiles table and not in user_settings, although it is
    // saved through the same page method as the other choices.
    const QJsonArray profile =
        harness.adminRest("GET", u"/rest/v1/profiles?select=profile_locked&id=eq."_s + user.id)
            .toArray();
    QCOMPARE(profile.first().toObject().value(u"profile_locked"_s).toBool(), true);
}

void SettingsScreensTest::newPasswordRules_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    // The message column holds the refusal shown to the user, and an empty one means the pair is
    // accepted. With both fields empty the request to fill them in comes before the complaint
    // about length.
    QTest::newRow("both empty") << QString() << QString() << u"يرجى ملء جميع الحقول"_s;
    // Five characters are refused and six accepted (last row), which fixes the limit from both
    // sides. The two fields match here, so only the length can be the reason.
    QTest::newRow("five") << u"12345"_s << u"12345"_s
                          << u"كلمة المرور يجب أن تكون 6 أحرف على الأقل"_s;
    // Passwords are compared as typed. Trimming either field would make these two equal and let
    // the pair through.
    QTest::newRow("trailing space") << u"abcdef"_s << u"abcdef "_s << u"كلمات المرور غير متطابقة"_s;
    QTest::newRow("six") << u"abcdef"_s << u"abcdef"_s << QString();
}

void SettingsScreensTest::newPasswordRules() {
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    // The rule is a static function, so it is tested without a page or a session.
    QCOMPARE(ChangePasswordPage::newPasswordError(password, confirmation), message);
}

void SettingsScreensTest::passwordChangeKeepsTheSession() {
    // Made without signIn() because the password is replaced before the first sign-in. From there
    // on user.password is no longer the account's password.
    const auto user = harness.createUser(u"settings-password"_s);
    QVERIFY(user.valid());
    // A password with outer spaces is that password.
    const QString spaced = u"  outer spaces  "_s;
    QVERIFY(harness
                .admin("PUT", u"/auth/v1/admin/users/"_s + user.id,
                       QJsonObject{{u"password"_s, spaced}})
                .ok());
    auto& auth = SupabaseService::instance().client().auth();
    QVERIFY(await(auth.signInWithPassword(user.email, spaced)).ok());
    const QString sessionToken = auth.currentSession()->refreshToken;
    auto* page = new ChangePasswordPage(processSettingsApi());
    QSignalSpy failed(page, &ChangePasswordPage::failed);
    // Pushed, as the hub opens it, so that back keys reach it.
    Shown shown(new QWidget);
    shown.nav->push(page);
    // The same words without the outer spaces must be refused. Together with the full text
    // accepted below, this shows that the field is sent exactly as typed.
    page->currentField()->edit()->setText(spaced.trimmed());
    // ok() says only that the call ran to its end. That the password was refused shows in the
    // failed signal and in the step that does not change.
    QVERIFY(await(page->_handleNextAction()).ok());
    QCOMPARE(failed.last().first().toString(), u"كلمة المرور الحالية غير صحيحة"_s);
    QCOMPARE(page->step(), 0);
    page->currentField()->edit()->setText(spaced);
    QVERIFY(await(page->_handleNextAction()).ok());
    QCOMPARE(page->step(), 1);
    shoot(shown.window.get(), u"password_step1"_s);
    // Ten thousand equal characters pass the page's own rules for length and matching, so the
    // refusal has to come from the backend.
    page->newField()->edit()->setText(QString(10000, u'x'));
    page->confirmField()->edit()->setText(QString(10000, u'x'));
    QVERIFY(await(page->_handleNextAction()).ok());
    // Only the beginning is compared, since the backend's own words follow the colon.
    QVERIFY(failed.last().first().toString().startsWith(u"فشل تغيير كلمة المرور: "_s));
    QCOMPARE(page->step(), 1);
    // Esc at step 1 goes back to step 0, not out of the page.
    shown.nav->goBack();
    QCOMPARE(page->step(), 0);
    QCOMPARE(shown.nav->currentPage(), page);
    // The current password is still in its field after going back, so it is proven again without
    // typing and the page returns to step 1.
    QVERIFY(await(page->_handleNextAction()).ok());
    const QString next = u"new password 1"_s;
    page->newField()->edit()->setText(next);
    page->confirmField()->edit()->setText(next);
    QVERIFY(await(page->_handleNextAction()).ok());
    // Step 2 is reached only when the backend has taken the new password.
    QCOMPARE(page->step(), 2);
    shoot(shown.window.get(), u"password_done"_s);
    // The same session goes on; the new password signs in elsewhere.
    QVERIFY(auth.currentSession());
    // A refresh asks the backend, so it shows that the session is still accepted there and not
    // merely still held in memory.
    QVERIFY(await(auth.refreshSession()).ok());
    Q_UNUSED(sessionToken);
    // A separate client is used so that this sign-in does not replace the session of the process's
    // client.
    auto other = harness.makeClient();
    QVERIFY(await(other->auth().signInWithPassword(user.email, next)).ok());
}

void SettingsScreensTest::emailAddressRules_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("refusal");
    const QString current = u"me@example.com"_s;
    QTest::newRow("empty") << QString() << u"a@b.co"_s << u"يرجى ملء جميع الحقول"_s;
    // A field with only spaces counts as empty. Outer spaces are ignored in general: the "plus"
    // row below is accepted although its confirmation has a space on each side.
    QTest::newRow("blank confirmation") << u"a@b.co"_s << u"  "_s << u"يرجى ملء جميع الحقول"_s;
    QTest::newRow("no at") << u"example.com"_s << u"example.com"_s
                           << u"صيغة البريد الإلكتروني غير صحيحة"_s;
    QTest::newRow("no dot after at")
        << u"a@localhost"_s << u"a@localhost"_s << u"صيغة البريد الإلكتروني غير صحيحة"_s;
    // The two fields have to agree in upper and lower case as well.
    QTest::newRow("other case") << u"A@b.co"_s << u"a@b.co"_s << u"البريد الإلكتروني غير متطابق"_s;
    // Both fields agree and the address is well formed, so the only reason left to refuse it is
    // that it is already the account's address.
    QTest::newRow("the current one")
        << current << current << u"البريد الجديد مطابق للبريد الحالي"_s;
    // The current address in another case is the backend's to judge.
    QTest::newRow("current, other case") << u"Me@example.com"_s << u"Me@example.com"_s << QString();
    // Lenient: "+", long endings and letters beyond ASCII go to the backend.
    QTest::newRow("plus") << u"a+b@example.co.uk"_s << u" a+b@example.co.uk "_s << QString();
    QTest::newRow("long ending") << u"x@example.museum"_s << u"x@example.museum"_s << QString();
    QTest::newRow("beyond ascii") << u"ä@example.com"_s << u"ä@example.com"_s << QString();
}

void SettingsScreensTest::emailAddressRules() {
    QFETCH(QString, address);
    QFETCH(QString, confirmation);
    QFETCH(QString, refusal);
    // The third argument is the account's current address. It has to stay the same text as in the
    // data function, or the row for the current address would no longer be refused.
    QCOMPARE(settings::ChangeEmailPage::addressError(address, confirmation, u"me@example.com"_s),
             refusal);
}

// The password proven on the session (which stays), the new address sent, then the codes the
// backend mailed to both addresses typed into the boxes: both pages close with true and the
// account holds the new address.
void SettingsScreensTest::emailChangeWithTheOutboxCodes() {
    const auto user = signIn(u"settings-email"_s);
    QVERIFY(user.valid());
    auto& auth = SupabaseService::instance().client().auth();
    // Kept to show further down that proving the password does not put a new session in place of
    // this one.
    const QString session = auth.currentSession()->accessToken;
    // Looks up the code of one kind of mail to one address in the backend's outbox. An empty
    // result covers a failed request as well as a mail that has not arrived, so callers can poll
    // until there is a code.
    auto codeSentTo = [&](const QString& email, const QString& kind) {
        const auto out =
            harness.admin("GET", u"/auth/v1/admin/outbox?email="_s +
                                     QString::fromLatin1(QUrl::toPercentEncoding(email)));
        // The address is percent-encoded above because characters such as "+" have a meaning of
        // their own in a query.
        if (!out.ok())
            return QString();
        for (const QJsonValue& mail : QJsonDocument::fromJson(out.value->body).array())
            if (mail.toObject().value(u"kind"_s).toString() == kind)
                return mail.toObject().value(u"code"_s).toString();
        return QString();
    };
    auto* page = new settings::ChangeEmailPage(processSettingsApi());
    QSignalSpy failed(page, &settings::ChangeEmailPage::failed);
    Shown shown(new QWidget);
    // The result is done when the page closes. It is kept so that the end of the test can check
    // that the page closed itself and with which value.
    const PageResult closed = shown.nav->push(page);
    shoot(shown.window.get(), u"email_step0"_s);
    page->passwordField()->edit()->setText(u"wrong password"_s);
    QVERIFY(await(page->_verifyCurrentPassword()).ok());
    QCOMPARE(failed.last().first().toString(), u"كلمة المرور غير صحيحة"_s);
    QCOMPARE(page->step(), 0);
    // Trimmed before the check.
    page->passwordField()->edit()->setText(u"  "_s + user.password + u" "_s);
    QVERIFY(await(page->_verifyCurrentPassword()).ok());
    QCOMPARE(page->step(), 1);
    QCOMPARE(auth.currentSession()->accessToken, session);
    // The account's own address is refused by the page's rule, so no code is sent and the page
    // stays at step 1.
    page->addressField()->edit()->setText(user.email);
    page->confirmField()->edit()->setText(user.email);
    QVERIFY(await(page->_validateAndSendOtp()).ok());
    QCOMPARE(failed.last().first().toString(), u"البريد الجديد مطابق للبريد الحالي"_s);
    shoot(shown.window.get(), u"email_step1"_s);
    // Esc at step 1 goes back to step 0.
    shown.nav->goBack();
    QCOMPARE(page->step(), 0);
    // The password typed earlier is still in its field, so the step is passed again without
    // typing.
    QVERIFY(await(page->_verifyCurrentPassword()).ok());
    // The user's address is unique to this run, so the one made from it is free too.
    const QString next = u"new-"_s + user.email;
    page->addressField()->edit()->setText(next);
    page->confirmField()->edit()->setText(next);
    // Started but not awaited here: the code page opens while this task is under way, and the
    // codes have to be typed before it can end. It is awaited after both pages have closed.
    QCoro::Task<> sending = page->_validateAndSendOtp();
    settings::EmailVerificationPage* code = nullptr;
    QVERIFY(test::waitFor([&] {
        // The cast gives null for as long as another page is current, so the wait ends only when
        // the code page is in front.
        code = qobject_cast<settings::EmailVerificationPage*>(shown.nav->currentPage());
        return code != nullptr;
    }));
    QSignalSpy codeFailed(code, &settings::EmailVerificationPage::failed);
    // Checked at once, before any picture is taken: the button counts down from 60, and shoot()
    // alone waits 350 ms.
    QVERIFY(!code->canResend());
    QCOMPARE(code->resendButton()->text(), u"إعادة الإرسال (60)"_s);
    shoot(shown.window.get(), u"email_code"_s);
    // A code with an empty box is refused.
    code->boxes()[0]->setText(u"1"_s);
    QVERIFY(await(code->_verifyOtp()).ok());
    QCOMPARE(codeFailed.last().first().toString(), u"يرجى إدخال الرمز كاملاً"_s);
    auto type = [&](const QString& digits) {
        // Each box is cleared first, because one digit is left from the refused attempt and the
        // second code is typed over the first. Real key presses are sent so that the page reacts
        // as it does to a user, up to sending the code after the last digit.
        for (int i = 0; i < 6; ++i) {
            code->boxes()[i]->clear();
            code->boxes()[i]->setFocus();
            QTest::keyClicks(code->boxes()[i], digits.mid(i, 1));
        }
    };
    QString toNew;
    // The code is stored from inside the condition, so the lookup that ends the wait is also the
    // one whose code is used.
    QVERIFY(
        test::waitFor([&] { return !(toNew = codeSentTo(next, u"email_change"_s)).isEmpty(); }));
    // The sixth digit sends the code; the current address is asked next.
    type(toNew);
    // The page shows that the first code was accepted by turning to the current address. If it
    // does not, the last error it gave is printed.
    QVERIFY2(test::waitFor([&] { return code->codeAddress() == user.email; }),
             qPrintable(codeFailed.isEmpty() ? QString() : codeFailed.last().first().toString()));
    QString toCurrent;
    QVERIFY(test::waitFor([&] {
        // The mail to the current address has a kind of its own, so it is not mixed up with the
        // one to the new address.
        return !(toCurrent = codeSentTo(user.email, u"email_change_current"_s)).isEmpty();
    }));
    type(toCurrent);
    QVERIFY(test::waitFor([&] { return closed.isDone(); }));
    QCOMPARE(closed.value().toBool(), true);
    QVERIFY(await(std::move(sending)).ok());
    // The client's own user must show the new address without signing in again.
    QCOMPARE(auth.currentUser()->email, next);
}

void SettingsScreensTest::deletionWordRules_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("accepted");
    // The word has to match exactly: another case or a trailing space is refused, and even the
    // right word does not count without a password.
    QTest::newRow("lower case") << u"pw"_s << u"delete"_s << false;
    QTest::newRow("trailing space") << u"pw"_s << u"DELETE "_s << false;
    QTest::newRow("no password") << QString() << u"DELETE"_s << false;
    QTest::newRow("exact") << u"pw"_s << u"DELETE"_s << true;
}

void SettingsScreensTest::deletionWordRules() {
    QFETCH(QString, password);
    QFETCH(QString, word);
    QFETCH(bool, accepted);
    QCOMPARE(DeleteAccountPage::inputAccepted(password, word), accepted);
}

void SettingsScreensTest::deletionMarksAndEndsSessions() {
    const auto user = signIn(u"settings-delete"_s);
    QVERIFY(user.valid());
    // A second client signed in as the same user plays the other device, whose session the
    // deletion has to end as well.
    test::SignedInClient elsewhere(harness, user);
    QVERIFY(elsewhere.ok());
    auto* page =
        new DeleteAccountPage({.api = &processSettingsApi(), .accounts = test::processAccounts()});
    QSignalSpy deleted(page, &DeleteAccountPage::deleted);
    QSignalSpy failed(page, &DeleteAccountPage::failed);
    Shown shown(page);
    // The indicator counts the current step as reached, so it is one ahead of step(): 1 at step 0
    // and 4 at step 3.
    QCOMPARE(page->indicator()->reachedCount(), 1);
    test::click(page->nextButton());
    QCOMPARE(page->step(), 1);
    test::click(page->nextButton()); // no reason: stays
    QCOMPARE(page->step(), 1);
    test::click(test::findByName(page, u"delete_reason_2"_s));
    // Two clicks lead from the reasons at step 1 through step 2 to the password and word at step
    // 3.
    test::click(page->nextButton());
    test::click(page->nextButton());
    QCOMPARE(page->step(), 3);
    QCOMPARE(page->indicator()->reachedCount(), 4);
    shoot(shown.window.get(), u"delete_step3"_s);
    page->passwordField()->edit()->setText(user.password);
    page->wordField()->edit()->setText(u"delete"_s);
    QVERIFY(await(page->_deleteAccountPermanently()).ok());
    // Each refused attempt adds one failed signal: the lower-case word gives the first, the wrong
    // password with the right word the second.
    QCOMPARE(failed.size(), 1);
    page->passwordField()->edit()->setText(u"wrong password"_s);
    page->wordField()->edit()->setText(u"DELETE"_s);
    QVERIFY(await(page->_deleteAccountPermanently()).ok());
    QCOMPARE(failed.size(), 2);
    const QString statusPath = u"/rest/v1/profiles?select=status&id=eq."_s + user.id;
    // Asked from the backend, since the refused attempts must not have marked the account,
    // whatever the page shows.
    QVERIFY(harness.adminRest("GET", statusPath).toArray().first().toObject().value(u"status"_s) !=
            QJsonValue(u"pending_delete"_s));
    // The word field still holds the accepted word, so only the password is put right.
    page->passwordField()->edit()->setText(user.password);
    QVERIFY(await(page->_deleteAccountPermanently()).ok());
    QTRY_COMPARE_WITH_TIMEOUT(deleted.size(), 1, kWait);
    QCOMPARE(harness.adminRest("GET", statusPath).toArray().first().toObject().value(u"status"_s),
             QJsonValue(u"pending_delete"_s));
    // This checks the session held in this process. The refresh on the next line is refused by the
    // backend, which shows that the other device's session has ended too.
    QVERIFY(!SupabaseService::instance().client().auth().currentSession());
    QVERIFY(!await(elsewhere->auth().refreshSession()).ok());
    // A sign-in within the 30 days restores the account.
    QVERIFY(await(halvio::test::processAccounts().signIn(user.email, user.password)).ok());
    // Signing in through the accounts layer is enough to set the status back; no other call is
    // made in between.
    QCOMPARE(harness.adminRest("GET", statusPath).toArray().first().toObject().value(u"status"_s),
             QJsonValue(u"active"_s));
}

void SettingsScreensTest::savedAccountTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("letter");
    // The title is the trimmed name, the subtitle the part of the address before the "@", and the
    // letter the first one of the title. U+2068 and U+2069 isolate the subtitle's direction, so
    // the "@" stays in front of a Latin name inside right-to-left text.
    QTest::newRow("named") << u" سارة "_s << u"sara@example.com"_s << u"سارة"_s
                           << u"\u2068@sara\u2069"_s << u"س"_s;
    // Without a name the part before the "@" becomes the title, and its first letter is shown as a
    // capital: "omar.k" gives "O".
    QTest::newRow("e-mail only") << QString() << u"omar.k@example.com"_s << u"omar.k"_s
                                 << u"\u2068@omar.k\u2069"_s << u"O"_s;
    // With neither name nor address the title stays empty, while the subtitle and letter fall back
    // to "user" and "U".
    QTest::newRow("nothing") << QString() << u""_s << QString() << u"\u2068@user\u2069"_s << u"U"_s;
}

void SettingsScreensTest::savedAccountTexts() {
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, letter);
    LinkedAccount account;
    account.name = name;
    account.email = email;
    QCOMPARE(AccountsPage::titleOf(account), title);
    QCOMPARE(AccountsPage::subtitleOf(account), subtitle);
    QCOMPARE(AccountsPage::letterOf(account), letter);
}

void SettingsScreensTest::failedSwitchKeepsTheAccount() {
    const auto user = signIn(u"settings-switch"_s);
    QVERIFY(user.valid());
    // The screens are left empty because this test opens none of them from the page.
    auto* page = new AccountsPage({.accounts = test::processAccounts(), .screens = {}});
    QSignalSpy failedSwitch(page, &AccountsPage::switchFailed);
    Shown shown(page);
    // The signed-in user shows as current even before a record is saved.
    QVERIFY(test::waitFor([&] { return test::findByName(page, u"account_current"_s); }));
    shoot(shown.window.get(), u"accounts"_s);
    LinkedAccount gone;
    // A fresh random id belongs to no account that could have a saved session here, so the switch
    // is bound to fail.
    gone.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    gone.name = u"حساب منتهي"_s;
    // The call itself finishes normally; the failed switch is reported through the signal counted
    // below.
    QVERIFY(await(page->_switchToAccount(gone, false)).ok());
    QCOMPARE(failedSwitch.size(), 1);
    QCOMPARE(SupabaseService::instance().client().auth().currentUser()->id, user.id);
    // The busy state has to end after a failure too, or the page would go on as if a switch were
    // running.
    QVERIFY(!page->isSwitching());
}

void SettingsScreensTest::twoFactorOnAndOff() {
    const auto user = signIn(u"settings-2fa"_s);
    QVERIFY(user.valid());
    auto* page = new TwoFactorAuthPage(SupabaseService::instance().client());
    QSignalSpy checked(page, &TwoFactorAuthPage::statusChecked);
    // The key to compute codes from is the signal's second argument, which is why index 1 is read
    // below.
    QSignalSpy secret(page, &TwoFactorAuthPage::secretShown);
    QSignalSpy failed(page, &TwoFactorAuthPage::failed);
    Shown shown(page);
    QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, kWait);
    QVERIFY(!page->isEnabled());
    test::click(page->actionButton());
    QTRY_COMPARE_WITH_TIMEOUT(secret.size(), 1, kWait);
    const QString key = secret.first().at(1).toString();
    QVERIFY(!key.isEmpty());
    // No picture of the dialog: it shows the secret.
    auto* field = test::findByName<QLineEdit>(shown.window.get(), u"two_factor_code"_s);
    QVERIFY(field);
    // Five digits are one too few, so OK must leave the dialog open for the user to go on typing.
    field->setText(u"12345"_s);
    test::click(test::findByName(shown.window.get(), u"two_factor_ok"_s));
    QVERIFY(test::findByName(shown.window.get(), u"two_factor_code"_s)); // stays open
    // The step is kept in a variable because the code for turning two-factor off is computed from
    // it as well.
    const qint64 step = nowStep();
    field->setText(totp(key, step));
    test::click(test::findByName(shown.window.get(), u"two_factor_ok"_s));
    QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
    shoot(shown.window.get(), u"two_factor_on"_s);
    // Off only with a current code: a wrong one is refused and the factor stays.
    QVERIFY(await(page->_unenroll(u"000000"_s)).ok());
    QVERIFY(!failed.isEmpty());
    QVERIFY(page->isEnabled());
    // The code of the following step is used, so it is not the one already spent on turning
    // two-factor on. When less than 30 seconds have passed, this relies on the backend accepting a
    // code one step ahead.
    QVERIFY(await(page->_unenroll(totp(key, step + 1))).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!page->isEnabled(), kWait);
}

void SettingsScreensTest::securityPagesShowTheirRows() {
    const auto user = signIn(u"settings-devices"_s);
    QVERIFY(user.valid());
    // Shared by the three pages below. It is declared before their windows and is therefore
    // destroyed after them.
    SecurityService security(SupabaseService::instance().client());
    // Done before any page loads, because this record is what the device list and the login alerts
    // have to show.
    QVERIFY(await(security.recordCurrentSession()).ok());
    // Trusted by the owner's answer, not by being the first.
    QVERIFY(await(security.trustCurrentDevice()).ok());
    auto* devices = new DeviceManagementPage(security);
    QSignalSpy loaded(devices, &DeviceManagementPage::loaded);
    Shown shown(devices);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, kWait);
    // The user is new and only one session was recorded, so exactly one device is listed.
    QCOMPARE(devices->devices().size(), 1);
    QVERIFY(test::findByName(devices, u"device_trusted"_s));
    shoot(shown.window.get(), u"devices"_s);
    auto* alerts = new LoginAlertsPage(security);
    QSignalSpy alertsLoaded(alerts, &LoginAlertsPage::loaded);
    Shown alertsShown(alerts);
    QTRY_COMPARE_WITH_TIMEOUT(alertsLoaded.size(), 1, kWait);
    QVERIFY(!alerts->rows().isEmpty());
    QSignalSpy toggled(alerts, &LoginAlertsPage::toggled);
    // The switch starts on, so one click turns the alerts off, as the stored value below confirms.
    alerts->alertSwitch()->checkBox()->click();
    QTRY_COMPARE_WITH_TIMEOUT(toggled.size(), 1, kWait);
    // The signal's argument is not the new position of the switch: it is true here although the
    // alerts have just been turned off.
    QCOMPARE(toggled.first().first().toBool(), true);
    QCOMPARE(settingsRow(user.id).value(u"login_alerts_enabled"_s), QJsonValue(false));
    shoot(alertsShown.window.get(), u"login_alerts"_s);
    auto* suspicious = new SuspiciousActivityPage(security);
    QSignalSpy suspiciousLoaded(suspicious, &SuspiciousActivityPage::loaded);
    Shown suspiciousShown(suspicious);
    QTRY_COMPARE_WITH_TIMEOUT(suspiciousLoaded.size(), 1, kWait);
    // Nothing suspicious has happened on a new account, so the page has to show its placeholder
    // and not an empty list.
    QVERIFY(test::findByName(suspicious, u"suspicious_empty"_s));
    shoot(suspiciousShown.window.get(), u"suspicious"_s);
}

void SettingsScreensTest::deletionRequestForm() {
    // The fields travel as JSON: typed text never poses as another field.
    const QString sneaky = u"  x\"; backupRequested=true\n"_s;
    // The details contain a quote, a line break and what looks like another field. Read back as
    // JSON they must come out as one text, without the outer blanks, while the real
    // backupRequested stays false.
    const QJsonObject fields =
        QJsonDocument::fromJson(
            AccountDeletionPage::requestContent(QString(), sneaky, false).toUtf8())
            .object();
    QCOMPARE(fields.value(u"details"_s).toString(), sneaky.trimmed());
    QCOMPARE(fields.value(u"backupRequested"_s), QJsonValue(false));

    const auto user = signIn(u"settings-deletion-request"_s);
    QVERIFY(user.valid());
    auto* page = new AccountDeletionPage(processSettingsApi(), processMessages());
    QSignalSpy sent(page, &AccountDeletionPage::sent);
    QSignalSpy failed(page, &AccountDeletionPage::failed);
    Shown shown(page);
    // The button needs both boxes: it is still disabled after the first one is ticked and
    // available only after the second.
    QVERIFY(!page->deleteButton()->isEnabled());
    page->understoodBox()->setChecked(true);
    QVERIFY(!page->deleteButton()->isEnabled());
    page->confirmedBox()->setChecked(true);
    QVERIFY(page->deleteButton()->isEnabled());
    // With no password typed the error is shown at the field and failed is not emitted, which is
    // why the count below is still 1 after the wrong password.
    test::click(page->deleteButton());
    QCOMPARE(page->passwordField()->error(), u"يرجى إدخال كلمة المرور للتأكيد"_s);
    shoot(shown.window.get(), u"deletion_request"_s);
    // Only one reason can be chosen, so the second call replaces the first and the stored request
    // must name reason 4.
    page->chooseReason(2);
    page->chooseReason(4);
    page->detailsField()->setPlainText(u"  شكراً  \n"_s);
    // Limited to this user's deletion requests, so that messages left by other tests do not change
    // the counts.
    const QString mine =
        u"/rest/v1/support_messages?page=eq.delete_request&sender_id=eq."_s + user.id;
    page->passwordField()->edit()->setText(u"wrong password"_s);
    QVERIFY(await(page->_processDeletion()).ok());
    QCOMPARE(failed.size(), 1);
    // A wrong password must stop the request before anything is written to the inbox.
    QVERIFY(harness.adminRest("GET", mine).toArray().isEmpty());
    page->passwordField()->edit()->setText(user.password);
    QVERIFY(await(page->_processDeletion()).ok());
    QCOMPARE(sent.size(), 1);
    const QJsonArray stored = harness.adminRest("GET", mine).toArray();
    QCOMPARE(stored.size(), 1);
    // The content column holds the request as a JSON text inside the row, so it has to be parsed a
    // second time.
    const QJsonObject request =
        QJsonDocument::fromJson(stored.first().toObject().value(u"content"_s).toString().toUtf8())
            .object();
    QCOMPARE(request.value(u"reason"_s).toString(), AccountDeletionPage::reasons().at(4));
    QCOMPARE(request.value(u"details"_s).toString(), u"شكراً"_s);
}

// The .moc file included after this line is needed because the Q_OBJECT class is declared in a
// .cpp file, where no header brings in its generated code.
HALVIO_REGISTER_TEST(SettingsScreensTest)
#include "settings_screens_test.moc"
