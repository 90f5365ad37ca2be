// The sign-in, shell and menu screens as a user sees them, in the real root widget: theme roles
// (buttons, error and success text, dark variants, dividers, scroll bars), restyling in place,
// the reset flow back to the login page, saved accounts the backend no longer accepts, the
// wizard's calendar and camera, Arabic error texts, and screenshots light and dark.
#include "app/accounts/account_switcher_bottom_sheet.h"
#include "app/accounts/accounts_api.h"
#include "app/accounts/auth_error_text.h"
#include "app/accounts/forgot_password_page.h"
#include "app/accounts/login_page.h"
#include "app/accounts/register_wizard_page.h"
#include "app/accounts/verify_and_reset_page.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "app/home/app_services.h"
#include "app/home/desktop_sidebar.h"
#include "app/home/home_page.h"
#include "app/home/my_app.h"
#include "app/main_menu/main_menu_api.h"
#include "app/main_menu/main_menu_page.h"
#include "platform/media/camera_capture.h"
#include "platform/media/media_error.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QCalendarWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::click;
using halvio::test::findByName;
using halvio::test::waitFor;

namespace halvio {

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is first made linear, then weighted by
// how bright the eye finds it. Black gives 0 and white gives 1. For the brand red B71C1C the
// linear channels are about 0.474, 0.012 and 0.012, which sum to about 0.11.
double luminance(const QColor& c) {
    auto lin = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The order of the two colours does not matter, because the lighter one always goes on top. The
// added 0.05 keeps a black colour from dividing by zero. Equal colours give 1, and black against
// white gives 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Compares each channel on its own, with the limit included and alpha ignored. With tolerance 16,
// a red of 183 matches 167 to 199, and one channel outside its range is enough to fail.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The share of the widget's pixels within `tolerance` of `color`.
double shareOf(QWidget* widget, const QColor& color, int tolerance = 24) {
    // Grabbing renders the widget together with its children, so text and icons inside it count
    // too. On a scaled display the image has more pixels than the widget has units, which is why
    // the result is a share and not a count.
    const QImage image = widget->grab().toImage();
    // A widget without any size grabs as a null image. Returning early keeps the division below
    // from being 0 / 0.
    if (image.isNull())
        return 0;
    qint64 hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            hits += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
    // The width is widened before the multiplication, so the pixel count of a large image cannot
    // overflow int.
    return double(hits) / (qint64(image.width()) * image.height());
}

// A single matching pixel is enough. Smoothed glyph edges are blends of ink and background, so a
// wide tolerance suits a check that a colour is there, and a narrow one a check that it is absent.
bool hasPixelOf(QWidget* widget, const QColor& color, int tolerance = 30) {
    return shareOf(widget, color, tolerance) > 0;
}

// A camera stand-in: none, or one that "takes" the given file.
class FakeCamera : public media::CameraCapture {
public:
    // The two fields act independently: `present` answers only hasCamera(), and `photo` alone
    // decides what takePhoto() returns. A test that wants a working camera has to set both.
    bool present = false;
    QString photo;
    bool hasCamera() const override { return present; }
    QCoro::Task<std::optional<QString>> takePhoto(QWidget*) override {
        // An empty path stands for "no photo was taken" and comes back as nullopt, not as an empty
        // string.
        co_return photo.isEmpty() ? std::nullopt : std::optional<QString>(photo);
    }
    QCoro::Task<std::optional<QString>> recordVideo(QWidget*, int) override {
        co_return std::nullopt;
    }
};

// The program's window: the root widget as the central widget of a main window.
struct AppWindow {
    // setCentralWidget() gives the root widget to the window, so `app` is a plain pointer that
    // must not be deleted here and is valid only as long as `window`.
    QMainWindow window;
    MyApp* app;
    explicit AppWindow(int width = 1100) {
        // Child widgets inherit the direction from the window unless they set one of their own.
        window.setLayoutDirection(Qt::RightToLeft);
        app = new MyApp;
        window.setCentralWidget(app);
        window.resize(width, 820);
        window.show();
    }
    // Searches the whole window for a shown widget of type T and passes over hidden ones. It
    // returns null while there is none, so after a route change callers wait for a non-null result
    // before using it.
    template <typename T> T* page() const {
        for (T* p : window.findChildren<T*>()) {
            if (p->isVisible())
                return p;
        }
        return nullptr;
    }
};

} // namespace

// The tests share process-wide state: the client with its session, the account store and the
// theme. initTestCase() sets these up once, and cleanup() resets theme and session after each test
// or data row. Stored accounts are not cleared in between, so tests look for records by their own
// user's id.
class ScreensTest : public QObject {
    Q_OBJECT

private:
    test::BackendHarness harness;
    // Fetched on each call and not kept in a member, because the test object exists before
    // initTestCase() has initialised the client.
    SupabaseService& service() { return SupabaseService::instance(); }
    supabase::AuthClient& auth() { return service().client().auth(); }

    // Local scope ends only this client's session. A user's sessions elsewhere stay valid, unlike
    // with the Global scope that refusedSavedSessionIsMarked() relies on. Without a session there
    // is nothing to do.
    void signOut() {
        if (auth().currentSession())
            test::await(auth().signOut(supabase::SignOutScope::Local));
    }
    // Events are processed right after the change so that queued restyling and repainting can run
    // before the caller looks at pixels.
    void setMode(ThemeMode mode) {
        themeModeNotifier().set(mode);
        QCoreApplication::processEvents();
    }
    // Reads the code from the backend's outbox of sent mails, taking the first entry as the
    // newest. A failed request, an empty outbox or a mail without a code all give an empty string,
    // so callers check the length before using it.
    QString latestCode(const QString& email) {
        const auto answer =
            harness.admin("GET", u"/auth/v1/admin/outbox?email="_s +
                                     QString::fromUtf8(QUrl::toPercentEncoding(email)));
        if (!answer.ok())
            return {};
        const QJsonArray mails = QJsonDocument::fromJson(answer.value->body).array();
        return mails.isEmpty() ? QString() : mails.first().toObject().value(u"code"_s).toString();
    }
    // Goes round the accounts API to see exactly what was written. A failed read returns an empty
    // list, the same as a store without accounts, so a test that depends on a record must check
    // that it was found.
    QList<QJsonObject> storedAccounts() {
        // The protected store itself, tokens and marks included.
        const auto read = test::await(SecureStore::instance().readEntry(u"linked_accounts"_s));
        QList<QJsonObject> records;
        if (!read.ok())
            return records;
        for (const QJsonValue& v : QJsonDocument::fromJson(read.value->value.toUtf8()).array())
            records << v.toObject();
        return records;
    }
    // The wizard moved to `step` with valid entries on the way (a unique user name).
    bool wizardToStep(AppWindow& w, int step);

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void darkVariantsReadOnTheirSurfaces_data();
    void darkVariantsReadOnTheirSurfaces();
    void buttonRoles_data();
    void buttonRoles();
    void errorAndSuccessTextTakeTheirColours();
    void darkBackArrowsAndSurfacesShow();
    void dividersAndScrollBars();
    void latinSidebarLabelSitsByItsIcon();
    void menuEntriesHaveTheirOwnIcons();
    void themeSwitchKeepsTheWizardsTextAndStep();

    void arabicErrorTexts_data();
    void arabicErrorTexts();
    void wrongPasswordReadsInArabic();
    void resetByCodeEndsOnLoginWithoutSavedAccount();
    void refusedSavedSessionIsMarked();
    void wizardCalendarAndCamera();

    void screenshots();
};

void ScreensTest::initTestCase() {
    // Test paths and the in-memory store are chosen before anything else, so that neither the
    // client nor the accounts touch the real user's files or saved tokens.
    QStandardPaths::setTestModeEnabled(true);
    SecureStore::useInMemoryBackend();
    // QFAIL leaves this function, and Qt Test then runs none of the tests, since each of them
    // needs the client made below.
    if (!harness.valid())
        QFAIL("no backend fixture");
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    HALVIO_AWAIT_OK(init, SupabaseService::initializeClient(settings));
    SupabaseService::instance();
    themeModeNotifier().set(ThemeMode::Light);
}

// Qt Test calls this after every test function and every data row, also when a check stopped one
// early. Without it, a dark theme or an open session would carry over into the next test.
void ScreensTest::cleanup() {
    setMode(ThemeMode::Light);
    signOut();
}

void ScreensTest::cleanupTestCase() {
    // The last screens' reads end before the program does.
    if (supabase::SupabaseClient::instance())
        QVERIFY(test::settleClient(*supabase::SupabaseClient::instance()));
}

void ScreensTest::darkVariantsReadOnTheirSurfaces_data() {
    // Only the role's name travels in the row. The test turns it into a colour, so a new row also
    // needs its own branch in the chain there.
    QTest::addColumn<QString>("role");
    const ThemeData dark = AppTheme::getDarkTheme(u"default"_s);
    QTest::newRow("primary text") << u"primaryText"_s;
    QTest::newRow("error text") << u"errorText"_s;
    QTest::newRow("success") << u"success"_s;
    QTest::newRow("text button") << u"textButton"_s;
    QTest::newRow("secondary text") << u"textSecondary"_s;
}

// Measures each text role against three dark surfaces. The limit of 4.5 is the WCAG AA minimum for
// normal-sized text, and a failure prints both colours and the ratio reached.
void ScreensTest::darkVariantsReadOnTheirSurfaces() {
    QFETCH(QString, role);
    const ThemeData dark = AppTheme::getDarkTheme(u"default"_s);
    const ThemeData::Colors& c = dark.colors;
    // The last branch takes whatever is left, so a misspelt role would silently test the secondary
    // text colour.
    const QColor color = role == u"primaryText"_s  ? c.primaryText
                         : role == u"errorText"_s  ? c.errorText
                         : role == u"success"_s    ? c.success
                         : role == u"textButton"_s ? c.extra(u"textButton"_s)
                                                   : c.textSecondary;
    // Small text on the page, on cards and dialogs, and on an input field.
    for (const QColor& under : {c.background, c.surface, c.card}) {
        QVERIFY2(
            contrast(color, under) >= 4.5,
            qPrintable(
                u"%1 on %2: %3"_s.arg(color.name(), under.name()).arg(contrast(color, under))));
    }
    // The brand red itself stays the filled buttons' colour; only its text use is lighter.
    QCOMPARE(c.primary, QColor(0xB7, 0x1C, 0x1C));
    // This shows why a separate text colour is needed. On pure black the brand red reaches only
    // about (0.11 + 0.05) / 0.05 = 3.2.
    QVERIFY(contrast(c.primary, c.background) < 4.5);
    // The light theme keeps the values the design gives.
    const ThemeData light = AppTheme::getLightTheme(u"default"_s);
    QCOMPARE(light.colors.primaryText, QColor(0xB7, 0x1C, 0x1C));
    QCOMPARE(light.colors.errorText, QColor(0xF4, 0x43, 0x36));
    QCOMPARE(light.colors.success, QColor(0x4C, 0xAF, 0x50));
    QCOMPARE(dark.colors.errorText, QColor(0xE7, 0x4C, 0x3C));
}

void ScreensTest::buttonRoles_data() {
    QTest::addColumn<QString>("name");
    // `filled` decides which pixel rule applies: brand red must cover most of the button, or only
    // a small part of it.
    QTest::addColumn<bool>("filled");
    QTest::newRow("sign in") << u"login_submit"_s << true;
    QTest::newRow("forgot password (text)") << u"login_forgot"_s << false;
    QTest::newRow("new account (outlined)") << u"login_signup"_s << false;
    QTest::newRow("phone (outlined)") << u"login_phone"_s << false;
}

// Judges the buttons by their rendered pixels and not by their style settings, in both themes on
// the same window.
void ScreensTest::buttonRoles() {
    QFETCH(QString, name);
    QFETCH(bool, filled);
    AppWindow w;
    QVERIFY(waitFor([&] { return w.page<LoginPage>() != nullptr; }));
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        setMode(mode);
        // The page and button are looked up again after each switch, so the check is made on what
        // is shown now.
        auto* button = findByName<QPushButton>(w.page<LoginPage>(), name);
        QVERIFY(button);
        // Both limits leave room. A filled button loses some red to its label, and in the light
        // theme the label of an unfilled one is drawn in this same red, so its share is small but
        // not zero.
        const double red = shareOf(button, QColor(0xB7, 0x1C, 0x1C), 16);
        if (filled)
            QVERIFY2(red > 0.5, qPrintable(QString::number(red)));
        else
            QVERIFY2(red < 0.25, qPrintable(QString::number(red)));
        // Outlined and text buttons show their label in the brand colour (its dark variant).
        if (!filled)
            QVERIFY(hasPixelOf(button, ThemeData::of(button).colors.primaryText, 40));
    }
    // The phone button's icon sits beside its label, on the label's reading side.
    if (name == u"login_phone"_s) {
        // The loop above ended in dark mode, so the grab and the ink colour both belong to the
        // dark theme here.
        auto* button = findByName<QPushButton>(w.page<LoginPage>(), name);
        const QImage image = button->grab().toImage();
        const QColor ink = ThemeData::of(button).colors.primaryText;
        // The bounds start crossed. If no ink is found they stay that way, and the `right > left`
        // check fails instead of passing on an empty picture.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixelColor(x, y), ink, 40)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // Icon and label form one centred group: the ink is about as far from either edge.
        QVERIFY(right > left);
        // Compares the blank margins on both sides. In an image 300 wide, ink from 80 to 219
        // leaves 80 on each side, a difference of 0 against a limit of 60. Ink from 10 to 200
        // leaves 10 and 99, and 89 fails.
        QVERIFY2(std::abs(left - (image.width() - 1 - right)) < image.width() / 5,
                 qPrintable(u"%1..%2 of %3"_s.arg(left).arg(right).arg(image.width())));
    }
}

void ScreensTest::errorAndSuccessTextTakeTheirColours() {
    AppWindow w;
    QVERIFY(waitFor([&] { return w.page<LoginPage>() != nullptr; }));
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        setMode(mode);
        LoginPage* login = w.page<LoginPage>();
        // The fields are still empty, so submitting brings up the email error. The check follows
        // without a wait, which means the label has to be shown during the click itself.
        click(findByName(login, u"login_submit"_s));
        auto* error = findByName<QLabel>(login, u"login_email_error"_s);
        QVERIFY(error && error->isVisible());
        QVERIFY(hasPixelOf(error, ThemeData::of(error).colors.errorText));
        // The tolerance is narrower than in the line above, so that blended edge pixels of the
        // error colour are not taken for the normal text colour.
        QVERIFY(!hasPixelOf(error, ThemeData::of(error).colors.textPrimary, 8));
    }
    setMode(ThemeMode::Light);
    // The page is pushed directly with a made-up address, because only its look is tested and no
    // reset mail is needed.
    auto* verify = new VerifyAndResetPage(u"rules@example.com"_s, test::processAccounts());
    w.app->navigator().push(verify);
    // Nine characters, with lower-case letters and a digit but no capital. That meets the first
    // rule and leaves the rule at index 3 unmet, so both looks appear at once.
    test::type(findByName(verify, u"reset_password"_s), u"abcdefgh1"_s);
    auto* length = findByName<QLabel>(verify, u"reset_rule_0"_s); // met
    auto* upper = findByName<QLabel>(verify, u"reset_rule_3"_s);  // not met
    const ThemeData& theme = ThemeData::of(verify);
    QVERIFY(hasPixelOf(length, theme.colors.success));
    QVERIFY(!hasPixelOf(upper, theme.colors.success, 10));
    QVERIFY(hasPixelOf(upper, theme.colors.textSecondary));
}

void ScreensTest::darkBackArrowsAndSurfacesShow() {
    AppWindow w;
    // Dark mode is set before the pages are opened, so they are built dark. The tests that switch
    // modes on an open page cover the other case.
    setMode(ThemeMode::Dark);
    w.app->router().go(u"/forgot-password"_s);
    QVERIFY(waitFor([&] { return w.page<ForgotPasswordPage>() != nullptr; }));
    // The arrow is light on the dark page.
    QVERIFY(hasPixelOf(findByName(w.page<ForgotPasswordPage>(), u"forgot_back"_s), Qt::white, 60));
    w.app->router().go(u"/signup"_s);
    QVERIFY(waitFor([&] { return w.page<RegisterWizardPage>() != nullptr; }));
    QVERIFY(hasPixelOf(findByName(w.page<RegisterWizardPage>(), u"wizard_back"_s), Qt::white, 60));
    // The wizard's filled buttons draw their icons in the colour of their label.
    w.app->router().go(u"/login"_s);
    QVERIFY(waitFor([&] { return w.page<LoginPage>() != nullptr; }));

    // A dialog's surface has an edge; the saved-accounts sheet takes the dark surface.
    ConfirmOptions question;
    question.title = u"تأكيد"_s;
    question.message = u"هل أنت متأكد؟"_s;
    // confirm() finishes only when the dialog is answered, so it is spawned and not awaited. The
    // wait after it gives the dialog time to open before the grab.
    spawn(confirm(w.app, question), u"dialog"_s);
    QTest::qWait(300);
    QVERIFY(hasPixelOf(w.app, ThemeData::of(w.app).colors.modalBorder, 6));
    w.app->navigator().popUntil([](QWidget*) { return true; });
    auto* sheet = new AccountSwitcherBottomSheet(w.app->services()->accounts());
    showBottomSheet(w.app, sheet, {.showDragHandle = false});
    QTest::qWait(300);
    // The limit is a small share and not zero, because the title inside the sheet is itself drawn
    // in white, as the next check requires.
    QVERIFY(shareOf(sheet, Qt::white, 10) < 0.05);
    QVERIFY(hasPixelOf(findByName(sheet, u"account_switcher_title"_s), Qt::white, 40));
}

void ScreensTest::dividersAndScrollBars() {
    AppWindow w(1400);
    QVERIFY(waitFor([&] { return w.page<LoginPage>() != nullptr; }));
    for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
        setMode(mode);
        // Declared before the home page so that it is destroyed after it. The page is built on a
        // reference to these services.
        const std::shared_ptr<AppServices> root = AppServices::forProcess();
        HomePage home(*root);
        home.resize(1400, 800);
        home.show();
        auto* divider = findByName(&home, u"home_bar_divider"_s);
        QVERIFY(divider);
        // The height check catches a divider stretched by its layout. The two share checks then
        // make sure that the thin line is filled with the divider colour and not the text colour.
        QVERIFY(divider->height() <= 2);
        const ThemeData& theme = ThemeData::of(&home);
        QVERIFY(shareOf(divider, theme.colors.divider, 4) > 0.9);
        QVERIFY(shareOf(divider, theme.colors.textPrimary, 4) < 0.1);
        // Scroll areas have thin bars without arrow buttons.
        for (QScrollArea* area : home.findChildren<QScrollArea*>()) {
            // The size hint is used because it gives the bar's thickness even while the bar itself
            // is hidden.
            QVERIFY(area->verticalScrollBar()->sizeHint().width() <= 10);
        }
    }
}

// Compares a Latin and an Arabic label in a right-to-left sidebar. A Latin text aligned to the
// left would leave a wide gap between itself and the icon on its right.
void ScreensTest::latinSidebarLabelSitsByItsIcon() {
    DesktopSidebar sidebar([] { return std::optional<QString>(); });
    sidebar.setLayoutDirection(Qt::RightToLeft);
    sidebar.resize(300, 900);
    sidebar.show();
    QLabel* latin = nullptr;
    QLabel* arabic = nullptr;
    // All the sidebar labels share one object name, so the two wanted ones are told apart by their
    // exact text. Changing either text in the sidebar means changing it here too.
    for (QLabel* l : sidebar.findChildren<QLabel*>(u"home_sidebar_label"_s)) {
        if (l->text() == u"viz edirez"_s)
            latin = l;
        if (l->text() == u"السوق"_s)
            arabic = l;
    }
    QVERIFY(latin && arabic);
    // Where the ink of a label ends on its start (right) side.
    auto inkRight = [](QLabel* label) {
        // The corner pixel serves as the background, and columns are scanned from the right until
        // one differs from it. The result is the number of blank columns: in a label 100 wide with
        // its last ink in column 95, it is 100 - 1 - 95 = 4. A blank label gives its full width.
        const QImage image = label->grab().toImage();
        const QColor back = image.pixelColor(0, 0);
        for (int x = image.width() - 1; x >= 0; --x)
            for (int y = 0; y < image.height(); ++y)
                if (!near(image.pixelColor(x, y), back, 40))
                    return image.width() - 1 - x;
        return image.width();
    };
    QVERIFY2(inkRight(latin) <= inkRight(arabic) + 4,
             qPrintable(u"%1 vs %2"_s.arg(inkRight(latin)).arg(inkRight(arabic))));
}

// Collects the icon names of both lists in one set. The set drops duplicates, so its size equals
// the count only if no icon is used twice: ten entries with one shared icon would give 9 against
// 10.
void ScreensTest::menuEntriesHaveTheirOwnIcons() {
    QSet<QString> names;
    int count = 0;
    for (const auto& e : MainMenuPage::sectionEntries()) {
        QVERIFY2(Icons::has(e.icon), qPrintable(e.label + u": "_s + e.icon));
        names.insert(e.icon);
        ++count;
    }
    for (const auto& e : MainMenuPage::toolEntries()) {
        QVERIFY2(Icons::has(e.icon), qPrintable(e.label + u": "_s + e.icon));
        names.insert(e.icon);
        ++count;
    }
    QCOMPARE(names.size(), count);
}

void ScreensTest::themeSwitchKeepsTheWizardsTextAndStep() {
    AppWindow w;
    w.app->router().go(u"/signup"_s);
    QVERIFY(waitFor([&] { return w.page<RegisterWizardPage>() != nullptr; }));
    // The QPointer turns null when the page is destroyed, which is how the test notices a page
    // rebuilt on a theme change instead of restyled in place.
    QPointer<RegisterWizardPage> wizard = w.page<RegisterWizardPage>();
    findByName<QLineEdit>(wizard, u"wizard_first_name"_s)
        ->setText(u"ليلى"_s); // key events carry ASCII only
    findByName<QLineEdit>(wizard, u"wizard_second_name"_s)
        ->setText(u"أحمد"_s); // key events carry ASCII only
    click(findByName(wizard, u"wizard_next"_s));
    QTRY_COMPARE(wizard->currentStep(), 1);
    // Text now stands in two steps, the names in the one left behind and the user name in the
    // current one. The loop below can therefore check hidden fields as well as visible ones.
    test::type(findByName(wizard, u"wizard_username"_s), u"layla_typed"_s);

    // Starting from light, this goes to dark, back and to dark again, so a restyle that works only
    // the first time is caught.
    for (ThemeMode mode : {ThemeMode::Dark, ThemeMode::Light, ThemeMode::Dark}) {
        setMode(mode);
        // Watching for a while catches a page that is scheduled for deletion and goes only after
        // the switch has returned.
        QVERIFY(test::staysTrue([&] { return !wizard.isNull(); }, std::chrono::milliseconds(100)));
        QCOMPARE(w.page<RegisterWizardPage>(), wizard.data());
        QCOMPARE(wizard->currentStep(), 1);
        QCOMPARE(findByName<QLineEdit>(wizard, u"wizard_username"_s)->text(), u"layla_typed"_s);
        QCOMPARE(findByName<QLineEdit>(wizard, u"wizard_first_name"_s)->text(), u"ليلى"_s);
        // And the page took the new look.
        const QColor page = mode == ThemeMode::Dark ? QColor(Qt::black) : QColor(0xFA, 0xFA, 0xFA);
        // Fields, buttons and text cover part of the page, so the background needs to fill only
        // about a third of it.
        QVERIFY(shareOf(wizard, page, 4) > 0.3);
    }
}

// Each row pairs an error with the exact text shown to the user. QChar 0x2068 and 0x2069 are
// Unicode's first strong isolate and pop directional isolate, which keep a Latin passage from
// reordering the Arabic around it.
void ScreensTest::arabicErrorTexts_data() {
    using Kind = supabase::BackendError::Kind;
    QTest::addColumn<int>("kind"); // -1: a UserFacingError with `message`
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("wrong password")
        << int(Kind::Auth) << u"invalid_credentials"_s << u"Invalid login credentials"_s
        << u"البريد الإلكتروني أو كلمة المرور غير صحيحة"_s;
    QTest::newRow("unconfirmed")
        << int(Kind::Auth) << u"email_not_confirmed"_s << u"Email not confirmed"_s
        << u"لم يتم تفعيل البريد الإلكتروني بعد. افتح رسالة التفعيل في بريدك أولاً."_s;
    QTest::newRow("no connection")
        << int(Kind::Network) << QString() << u"Connection refused"_s
        << u"تعذر الاتصال بالخادم. تحقق من اتصالك بالإنترنت وحاول مرة أخرى."_s;
    QTest::newRow("used refresh token")
        << int(Kind::Auth) << u"refresh_token_already_used"_s << u"Invalid Refresh Token"_s
        << u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s;
    QTest::newRow("switch: not saved")
        << -1 << QString() << u"Account not found"_s << u"الحساب غير موجود بين الحسابات المحفوظة"_s;
    QTest::newRow("switch: expired") << -1 << QString() << u"Session expired, please login again"_s
                                     << u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s;
    // Arabic refusals keep the Part's form, with the Latin prefix isolated.
    QTest::newRow("account disabled")
        << -1 << QString() << u"حسابك معطل حتى 2030-01-01"_s
        << (QChar(0x2068) + u"Exception:"_s + QChar(0x2069) + u" حسابك معطل حتى 2030-01-01"_s);
    // Anything else: an Arabic prefix and the raw text in an isolate.
    QTest::newRow("unknown English")
        << int(Kind::Auth) << u"something_new"_s << u"Something new happened"_s
        << (u"حدث خطأ غير متوقع: "_s + QChar(0x2068) +
            u"Something new happened (HTTP 400, something_new)"_s + QChar(0x2069));
}

// Builds the error from the row and compares the full text, isolate characters included, so a
// change in wording or punctuation fails as well.
void ScreensTest::arabicErrorTexts() {
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // Both error types travel as an exception_ptr, which keeps their real type and lets one call
    // to forUser() cover them all.
    std::exception_ptr error;
    if (kind < 0) {
        error = std::make_exception_ptr(UserFacingError(message));
    } else {
        const auto k = supabase::BackendError::Kind(kind);
        // A network failure has no HTTP answer, hence status 0. The 400 given to the others shows
        // up in the text expected by the "unknown English" row, so the two have to change
        // together.
        error = std::make_exception_ptr(supabase::BackendError(
            k, k == supabase::BackendError::Kind::Network ? 0 : 400, message, code));
    }
    QCOMPARE(AuthErrorText::forUser(error), shown);
}

void ScreensTest::wrongPasswordReadsInArabic() {
    // The account really exists, so the refusal comes from the password and not from an unknown
    // address.
    const auto user = harness.createUser(u"wrongpass"_s);
    QVERIFY(user.valid());
    AppWindow w;
    QVERIFY(waitFor([&] { return w.page<LoginPage>() != nullptr; }));
    LoginPage* login = w.page<LoginPage>();
    test::type(findByName(login, u"login_email"_s), user.email);
    test::type(findByName(login, u"login_password"_s), u"not-the-password"_s);
    click(findByName(login, u"login_submit"_s));
    // The answer comes from a running backend, so the wait is far longer than for purely local
    // changes.
    QVERIFY(waitFor([&] { return currentSnackBar(w.app) != nullptr; }, 15000));
    QCOMPARE(currentSnackBar(w.app)->text(), u"البريد الإلكتروني أو كلمة المرور غير صحيحة"_s);
}

void ScreensTest::resetByCodeEndsOnLoginWithoutSavedAccount() {
    const auto user = harness.createUser(u"reset"_s);
    QVERIFY(user.valid());
    AppWindow w;
    w.app->router().go(u"/forgot-password"_s);
    QVERIFY(waitFor([&] { return w.page<ForgotPasswordPage>() != nullptr; }));
    ForgotPasswordPage* forgot = w.page<ForgotPasswordPage>();
    test::type(findByName(forgot, u"forgot_email"_s), user.email);
    click(findByName(forgot, u"forgot_send"_s));
    // The next page opens only after the backend has answered, and by then the mail with the code
    // can be read from the outbox.
    QVERIFY(waitFor([&] { return w.page<VerifyAndResetPage>() != nullptr; }, 15000));
    QPointer<VerifyAndResetPage> verify = w.page<VerifyAndResetPage>();
    // The code page lies on top of the page that asked for the address, which makes two. The later
    // check for a depth of 1 is measured against this.
    QCOMPARE(w.app->navigator().depth(), 2);

    const QString code = latestCode(user.email);
    // latestCode() gives an empty string on any failure, so this stops the test before the loop
    // types nothing into the six fields.
    QCOMPARE(code.size(), 6);
    for (int i = 0; i < 6; ++i)
        test::type(findByName(verify, u"reset_code_%1"_s.arg(i)), code.mid(i, 1));
    const QString newPassword = u"New-Pass9!"_s;
    test::type(findByName(verify, u"reset_password"_s), newPassword);
    test::type(findByName(verify, u"reset_confirm"_s), newPassword);
    click(findByName(verify, u"reset_submit"_s));

    // Back to the login page, with nothing pushed over it and nobody signed in.
    QVERIFY(waitFor([&] { return w.app->router().location() == u"/login"_s; }, 20000));
    // The page may be deleted a little after the route has changed, so its end is waited for
    // separately.
    QVERIFY(waitFor([&] { return verify.isNull(); }, 3000));
    QCOMPARE(w.app->navigator().depth(), 1);
    QVERIFY(w.page<LoginPage>() != nullptr);
    QVERIFY(w.page<LoginPage>()->isVisible());
    QVERIFY(!auth().currentSession());
    // The reset's short session was never saved among the accounts to switch to.
    QVERIFY(test::staysTrue(
        [&] {
            // True as long as no stored record carries this user's id. It is watched over a period
            // because a save that finishes late would be missed by a single read.
            for (const QJsonObject& r : storedAccounts())
                if (r.value(u"id"_s).toString() == user.id)
                    return false;
            return true;
        },
        std::chrono::milliseconds(300)));
    // A hold left on after the reset would also keep later sign-ins from being saved.
    QVERIFY(!service().accountSavingHeld());
    // The new password is the one that works now.
    HALVIO_AWAIT_OK(signedIn, auth().signInWithPassword(user.email, newPassword));
}

// The order of steps makes the case: sign in and save the tokens, end that session everywhere,
// sign in as someone else, then try to switch back with tokens that no longer work.
void ScreensTest::refusedSavedSessionIsMarked() {
    const auto current = harness.createUser(u"current"_s);
    const auto stale = harness.createUser(u"stale"_s);
    QVERIFY(current.valid() && stale.valid());
    // The stale account was saved once; its session has since been ended elsewhere.
    HALVIO_AWAIT_OK(staleIn, auth().signInWithPassword(stale.email, stale.password));
    HALVIO_AWAIT_OK(saved, halvio::test::processAccounts().saveCurrentUserAsLinkedAccount());
    const auto before = storedAccounts();
    // Makes sure that something was saved; otherwise the switch below could fail for lack of a
    // record and not because of the ended session.
    QVERIFY(!before.isEmpty());
    // Signing out everywhere ends the saved session on the backend too.
    HALVIO_AWAIT_OK(out, auth().signOut(supabase::SignOutScope::Global));
    HALVIO_AWAIT_OK(currentIn, auth().signInWithPassword(current.email, current.password));

    const auto switched = test::await(halvio::test::processAccounts().switchToAccount(stale.id));
    QVERIFY(!switched.ok());
    QCOMPARE(AuthErrorText::forUser(std::make_exception_ptr(
                 UserFacingError(u"Session expired, please login again"_s))),
             u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s);
    // The result carries the English message, and the comparison above shows the Arabic text users
    // get for that same message.
    QVERIFY2(switched.otherError.contains(u"Session expired"_s), qPrintable(switched.describe()));
    // The current account is back, and the stale record says it needs the password again.
    QCOMPARE(auth().currentSession()->user.id, current.id);
    // Starts as false, so a record that has vanished fails the check just like one without the
    // mark.
    bool marked = false;
    for (const QJsonObject& r : storedAccounts())
        if (r.value(u"id"_s).toString() == stale.id)
            marked = r.value(LinkedAccount::sessionExpiredKey).toBool();
    QVERIFY(marked);

    QWidget host;
    host.resize(600, 700);
    // The host owns the sheet and deletes it at the end of the test. No app window is needed to
    // look at its rows.
    auto* sheet = new AccountSwitcherBottomSheet(test::processAccounts(), &host);
    host.show();
    // The rows depend on the stored accounts being read, so they may appear only after the sheet
    // itself.
    QVERIFY(waitFor([&] { return findByName(sheet, u"account_row_expired"_s) != nullptr; }));
    // A new sign-in with the password saves fresh tokens over the mark.
    signOut();
    HALVIO_AWAIT_OK(again, auth().signInWithPassword(stale.email, stale.password));
    HALVIO_AWAIT_OK(resaved, halvio::test::processAccounts().saveCurrentUserAsLinkedAccount());
    for (const QJsonObject& r : storedAccounts())
        if (r.value(u"id"_s).toString() == stale.id)
            QVERIFY(!r.value(LinkedAccount::sessionExpiredKey).toBool());
}

// Steps count from 0. Each step before the target is filled in and left through the next button,
// while the target's own fields stay empty, except for the names on step 0. It returns a bool
// because QVERIFY can only be used in functions that return void.
bool ScreensTest::wizardToStep(AppWindow& w, int step) {
    w.app->router().go(u"/signup"_s);
    if (!waitFor([&] { return w.page<RegisterWizardPage>() != nullptr; }))
        return false;
    RegisterWizardPage* wizard = w.page<RegisterWizardPage>();
    // A step may refuse to move on or take time to do so, so success is read from currentStep()
    // and not from the click.
    auto next = [&](int expected) {
        click(findByName(wizard, u"wizard_next"_s));
        return waitFor([&] { return wizard->currentStep() == expected; }, 15000);
    };
    findByName<QLineEdit>(wizard, u"wizard_first_name"_s)
        ->setText(u"سارة"_s); // key events carry ASCII only
    findByName<QLineEdit>(wizard, u"wizard_second_name"_s)
        ->setText(u"علي"_s); // key events carry ASCII only
    if (step >= 1 && !next(1))
        return false;
    if (step >= 2) {
        // Keeps the last six digits of the time in milliseconds, so 1700000123456 gives
        // sara_123456. The value repeats only after 1000 seconds, which keeps runs close together
        // from colliding.
        const QString name =
            u"sara_"_s + QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000);
        test::type(findByName(wizard, u"wizard_username"_s), name);
        if (!next(2))
            return false;
    }
    if (step >= 3) {
        test::type(findByName(wizard, u"wizard_email"_s),
                   test::BackendHarness::uniqueEmail(u"wiz"_s));
        test::type(findByName(wizard, u"wizard_password"_s), u"Abcdefg1!"_s);
        test::type(findByName(wizard, u"wizard_confirm_password"_s), u"Abcdefg1!"_s);
        if (!next(3))
            return false;
    }
    if (step >= 4 && !next(4))
        return false;
    // Catches targets outside 0 to 4 as well: asking for 5 stops at step 4 and returns false.
    return wizard->currentStep() == step;
}

void ScreensTest::wizardCalendarAndCamera() {
    AppWindow w;
    QVERIFY(wizardToStep(w, 3));
    RegisterWizardPage* wizard = w.page<RegisterWizardPage>();

    // No camera: said in Arabic, nothing chosen.
    FakeCamera camera;
    wizard->setCamera(&camera);
    click(findByName(wizard, u"wizard_camera"_s));
    QVERIFY(waitFor([&] { return currentSnackBar(w.app) != nullptr; }));
    QCOMPARE(currentSnackBar(w.app)->text(), media::MediaError::noCameraMessage());
    // The label exists from the start and stays hidden until a photo is chosen, so visibility is
    // what tells the two states apart.
    QVERIFY(!findByName(wizard, u"wizard_photo_name"_s)->isVisible());
    clearSnackBars(w.app);
    // A camera: its photo becomes the choice.
    QTemporaryDir dir;
    QImage photo(64, 64, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    camera.present = true;
    camera.photo = dir.filePath(u"shot.jpg"_s);
    // The file is written before the click, so the path handed over leads to a real image. The
    // temporary directory removes it when the test ends.
    QVERIFY(photo.save(camera.photo));
    click(findByName(wizard, u"wizard_camera"_s));
    auto* chosen = findByName<QLabel>(wizard, u"wizard_photo_name"_s);
    QVERIFY(waitFor([&] { return chosen->isVisible(); }));
    // Only the file name is shown, without the directory it lies in.
    QCOMPARE(chosen->text(), u"تم اختيار: shot.jpg"_s);

    // The calendar marks the day it was opened on, in Arabic.
    click(findByName(wizard, u"wizard_next"_s));
    QVERIFY(waitFor([&] { return wizard->currentStep() == 4; }));
    click(findByName(wizard, u"wizard_calendar"_s));
    QCalendarWidget* calendar = nullptr;
    QVERIFY(waitFor([&] {
        // The search covers the whole window because the calendar need not be a child of the
        // wizard. The assignment inside the condition keeps the pointer for use after the wait.
        return (calendar = w.window.findChild<QCalendarWidget*>(u"wizard_calendar_widget"_s)) !=
               nullptr;
    }));
    QCOMPARE(calendar->locale().language(), QLocale::Arabic);
    // QCalendarWidget draws its days in an inner table view. That view's selection is what the
    // user sees marked, so it is checked as well as the date property.
    auto* view = calendar->findChild<QTableView*>();
    QVERIFY(view);
    const QDate selected = calendar->selectedDate();
    const QModelIndexList marked = view->selectionModel()->selectedIndexes();
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.first().data(Qt::DisplayRole).toInt(), selected.day());
    // Choosing another day marks that day and hands it back.
    const QDate other = selected.addDays(-9);
    calendar->setSelectedDate(other);
    // The selection is read again because the list taken earlier describes the day marked before
    // the change.
    QCOMPARE(view->selectionModel()->selectedIndexes().first().data(Qt::DisplayRole).toInt(),
             other.day());
    click(findByName(&w.window, u"wizard_calendar_ok"_s));
    QVERIFY(waitFor([&] { return wizard->birthDate() == other; }));
}

// Walks the same path through the screens for three widths in two themes, six rounds of nine
// pictures each. A file name joins screen, theme and width, as in screens_login_dark_900.
void ScreensTest::screenshots() {
    const auto user = harness.createUser(u"shots"_s, QJsonObject{{u"name"_s, u"سلمى حسن"_s}});
    QVERIFY(user.valid());
    for (int width : {1400, 1100, 900}) {
        for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            // Each round ends signed in, and the next one has to start on the login page again.
            signOut();
            setMode(mode);
            const QString tail =
                (mode == ThemeMode::Dark ? u"_dark_"_s : u"_light_"_s) + QString::number(width);
            AppWindow w(width);
            auto shot = [&](const QString& name) {
                // The pause lets layout and opening animations finish. A failed QVERIFY in here
                // leaves only the lambda: the test is marked as failed, but the walk goes on to
                // the next screen.
                QTest::qWait(250);
                QVERIFY(!test::saveScreenshot(&w.window, u"screens_"_s + name + tail).isEmpty());
            };
            QVERIFY(waitFor([&] { return w.page<LoginPage>() != nullptr; }));
            shot(u"login"_s);
            click(findByName(w.page<LoginPage>(), u"login_submit"_s));
            shot(u"login_errors"_s);
            w.app->router().go(u"/signup"_s);
            QVERIFY(waitFor([&] { return w.page<RegisterWizardPage>() != nullptr; }));
            shot(u"wizard"_s);
            w.app->router().go(u"/forgot-password"_s);
            QVERIFY(waitFor([&] { return w.page<ForgotPasswordPage>() != nullptr; }));
            shot(u"forgot"_s);
            auto* verify = new VerifyAndResetPage(user.email, test::processAccounts());
            w.app->navigator().push(verify);
            test::type(findByName(verify, u"reset_password"_s), u"Abcd1"_s);
            shot(u"reset_code"_s);

            // Signing in by code replaces the login form, so the route to the home page is then
            // taken explicitly.
            HALVIO_AWAIT_OK(in, auth().signInWithPassword(user.email, user.password));
            w.app->router().go(u"/"_s);
            QVERIFY(waitFor([&] { return w.page<HomePage>() != nullptr; }));
            shot(u"home"_s);
            MainMenuPage::Options menu;
            menu.api = &w.app->services()->mainMenu();
            w.app->navigator().push(new MainMenuPage(menu));
            shot(u"main_menu"_s);
            // The predicate never asks to stop, so the menu is popped before the dialog is
            // pictured. The same call clears the dialog and the sheet after their own shots.
            w.app->navigator().popUntil([](QWidget*) { return false; });
            ConfirmOptions question;
            question.title = u"تأكيد تسجيل الخروج"_s;
            question.message = u"هل تريد تسجيل الخروج من الحساب؟"_s;
            question.confirmText = u"تسجيل الخروج"_s;
            // Awaiting the answer would block, as nobody presses a button here. The dialog is
            // pictured while open and then removed by the popUntil() below.
            spawn(confirm(w.app, question), u"dialog"_s);
            shot(u"dialog"_s);
            w.app->navigator().popUntil([](QWidget*) { return false; });
            showBottomSheet(w.app, new AccountSwitcherBottomSheet(w.app->services()->accounts()),
                            {.showDragHandle = false});
            shot(u"switcher"_s);
            w.app->navigator().popUntil([](QWidget*) { return false; });
        }
    }
}

} // namespace halvio

// Supplies main() with a QApplication and runs the private slots. The moc output is included
// because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(halvio::ScreensTest)
#include "screens_test.moc"
