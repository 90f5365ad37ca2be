// Managing a profile: visit times, list columns and user name rules alone; then, against the
// local backend, the edit sheet saving every field and reading it back, the name and username
// page refusing taken, look-alike and reserved names (and the backend refusing them too), the
// account report stored once per reporter and account, block failures put back, and the
// screens as a user sees them (screenshots light and dark at 500 and 1280 px).
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/json_row.h"
#include "app/core/supabase_service.h"
#include "app/feed/feed_controller.h"
#include "app/feed/page/feed_content.h"
#include "app/moments/moments_page.h"
#include "app/offline/offline_settings.h"
#include "app/profiles/manage/profile_edit_sheet.h"
#include "app/profiles/manage/profile_info_page.h"
#include "app/profiles/manage/profile_manage_api.h"
#include "app/profiles/manage/profile_manage_rules.h"
#include "app/profiles/manage/profile_options_sheet.h"
#include "app/profiles/manage/profile_visitor.h"
#include "app/profiles/manage/profile_visitors_page.h"
#include "app/profiles/profile_page.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
#include "app/studio/activity_log_api.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace halvio {

namespace {

// What a sheet of the tests is handed: the process root's calls.
ProfileEditSheet::Hooks manageHooks() {
    // Only the API is wired; the `saved` and `pickDate` callbacks keep their defaults. A test that
    // watches saves or picks a date fills its own Hooks, as editSheetSavesEveryField does.
    ProfileEditSheet::Hooks hooks;
    hooks.api = &test::processRoot().profileManage();
    return hooks;
}

// The profile screen as the options sheet sees it: its flags and nothing else.
struct ScreenFlags {
    // openSheet gives the sheet callbacks that read and write this object by reference, so a
    // ScreenFlags has to stay alive as long as its sheet can still call back. A fresh object
    // stands for a new visit to the profile.
    ProfileOptionsState state;
    int relationshipLoads = 0;
};

} // namespace

// Qt Test runs the private slots in declaration order, and a slot with a `_data` partner once per
// row. The process root, its signed-in session and the application theme are shared by the tests,
// so tests that need a session create their own users and sign in again instead of relying on the
// previous test.
class ProfileManageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Without a backend.
    void visitTimes_data();
    void visitTimes();
    void listColumns_data();
    void listColumns();
    void usernameRules_data();
    void usernameRules();
    void profileLinkAndLabels();
    void visitorRows();

    // Against the backend.
    void editSheetSavesEveryField();
    void editSheetRefusesLongBioAndKeepsEntries();
    void checkedBoxShowsItsTick();
    void bioStartsOnTheSideOfItsText_data();
    void bioStartsOnTheSideOfItsText();
    void nameAndUsernamePage_data();
    void nameAndUsernamePage();
    void backendRefusesUsernames_data();
    void backendRefusesUsernames();
    void reportIsStoredOncePerReporter();
    void reportsBelongToTheirReporter();
    void blockFailureRestoresAndBlockEndsFollows();
    void contentMuteTogglesOneCounter();
    void visitorsListedForTheOwnerOnly();
    void profileScreenOpensTheSheet();
    void blockAndFollowReachEveryList();
    void screensAsSeen_data();
    void screensAsSeen();

private:
    BackendHarness harness;
    // Set once by initTestCase. The tests that check it call QFAIL when it is false, so a run
    // without a backend is reported as failed and not as skipped.
    bool hasBackend = false;

    SupabaseService& service() { return SupabaseService::instance(); }
    BackendHarness::User makeUser(const QString& tag);
    void signInAs(const BackendHarness::User& user);
    QJsonObject profileRow(const QString& userId) {
        // Read through the harness's admin call and not through the signed-in client, so the tests
        // compare the stored row and not what a page believes it saved. When no row matches the
        // result is an empty object, whose missing values read as empty strings.
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/profiles?id=eq."_s + userId).toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    QJsonArray reportRows(const QString& reporter, const QString& reported) {
        // Filtered on both reporter and reported account, so the size of the result tells directly
        // whether a second report was stored for the pair.
        return harness
            .adminRest("GET", u"/rest/v1/reports?reporter_id=eq."_s + reporter +
                                  u"&reported_user_id=eq."_s + reported)
            .toArray();
    }
    QWidget* window(int width);
    // The sheet has slid into its place on the window.
    static bool settledOnWindow(QWidget* sheet, QWidget* w) {
        using namespace std::chrono_literals;
        // The sampled value is the sheet's top edge in window coordinates, which changes while the
        // sheet slides. Taking a screenshot before it rests would catch the sheet part of the way
        // up.
        return test::settles([&] { return sheet->mapTo(w, QPoint()).y(); }, 300ms, 5000ms);
    }
    // Waits for `text` on the window's snack bar, then dismisses it so the next one shows.
    bool sawSnack(QWidget* context, const QString& text);
    // The options sheet of the profile page `page` in `w`, opened from its button, once it
    // shows `line`; null when it did not.
    QWidget* openPageSheet(QWidget* w, QWidget* page, const QString& line);
    ProfileOptionsSheet* openSheet(QWidget* screen, ScreenFlags& flags, const QString& userId);
};

void ProfileManageTest::initTestCase() {
    // Has to come before the stores are touched: QStandardPaths hands out its separate test
    // locations only from this call on.
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    SoundService::instance().setSoundEnabled(false);
    // checkedBoxShowsItsTick looks for the fill colour of this same light theme in the pixels it
    // grabs, so a test that applies another theme has to put this one back, as screensAsSeen does
    // at its end.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    hasBackend = harness.valid();
    // Returning here leaves the test case running: the rule tests need nothing of what follows,
    // while the tests that depend on the client stop at their own check of `hasBackend`.
    if (!hasBackend)
        return;
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // The machine has no outside network: the backend itself answers the reachability probe.
    Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
    // The client has to be ready before the service is asked for on the next line. That call drops
    // its result; it is made for its effect, so the instance exists before the first test uses it.
    QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
    SupabaseService::instance();
}

BackendHarness::User ProfileManageTest::makeUser(const QString& tag) {
    QJsonObject metadata;
    // The explicit QString matters when string concatenation yields a builder object:
    // QJsonObject::insert needs a value that converts to QJsonValue, which a finished QString
    // does.
    metadata.insert(u"name"_s, QString(u"مستخدم "_s + tag));
    return harness.createUser(tag, metadata);
}

void ProfileManageTest::signInAs(const BackendHarness::User& user) {
    QVERIFY(user.valid());
    // Signs in through the account calls of the process root, the same root whose services the
    // sheets and pages of these tests are given. The last check compares the id the service
    // reports with the created user; nobody signed in reads as an empty id and shows up as a
    // mismatch.
    const auto out = await(halvio::test::processAccounts().signIn(user.email, user.password));
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    QCOMPARE(service().getCurrentUserId().value_or(QString()), user.id);
}

QWidget* ProfileManageTest::window(int width) {
    // The window has no parent, so the caller owns it and ends it with `delete`, a scope guard or
    // a unique_ptr. The layout direction is set to right-to-left before content is added, and the
    // zero margins let a page fill the full width that a test asks for.
    auto* w = new QWidget;
    w->setLayoutDirection(Qt::RightToLeft);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    w->resize(width, 800);
    w->show();
    return w;
}

bool ProfileManageTest::sawSnack(QWidget* context, const QString& text) {
    // The text has to match exactly, within 10 seconds. The bar is looked up anew on each poll
    // because it may not exist yet or may be replaced, and the null check comes before its text is
    // read.
    const bool seen = waitFor(
        [&] { return currentSnackBar(context) && currentSnackBar(context)->text() == text; },
        10000);
    // On a timeout, the text that is showing tells a wrong message apart from no message at all.
    if (!seen && currentSnackBar(context))
        qWarning() << "snack bar shows" << currentSnackBar(context)->text();
    // Done on failure as well, so that a message left over from one step is not taken for the
    // answer to the next.
    hideCurrentSnackBar(context);
    return seen;
}

QWidget* ProfileManageTest::openPageSheet(QWidget* w, QWidget* page, const QString& line) {
    // The button may appear only once the profile has loaded, hence the 15 second limit; without
    // it there is nothing to click and the caller gets null.
    if (!waitFor([&] { return findByName(page, u"profileMore"_s); }, 15000))
        return nullptr;
    test::click(findByName(page, u"profileMore"_s));
    QWidget* sheet = nullptr;
    // The pointer is looked up again on every poll and kept in `sheet`. The result of the wait is
    // dropped, so the return line checks once more: a sheet that appeared without the wanted line
    // still gives null.
    waitFor([&] {
        sheet = w->findChild<QWidget*>(u"profileOptionsSheet"_s);
        return sheet && findByText(sheet, line);
    });
    return sheet && findByText(sheet, line) ? sheet : nullptr;
}

ProfileOptionsSheet* ProfileManageTest::openSheet(QWidget* screen, ScreenFlags& flags,
                                                  const QString& userId) {
    ProfileOptionsSheet::Hooks hooks;
    // Reading and writing go through the caller's ScreenFlags, so a test can preset a state before
    // opening the sheet (a follow already accepted, an account already blocked) and afterwards see
    // what the sheet wrote back.
    hooks.read = [&flags] { return flags.state; };
    hooks.write = [&flags](const ProfileOptionsState& s) { flags.state = s; };
    // The capture lives in the lambda object and not in the coroutine's frame. That is sound here
    // because the body never suspends: it counts and returns. It loads nothing, so the
    // relationship the sheet shows is the one the test placed in `flags.state`.
    hooks.loadRelationshipState = [&flags]() -> QCoro::Task<> {
        ++flags.relationshipLoads;
        co_return;
    };
    // Does nothing, so a link chosen in the sheet cannot open a browser on the test machine.
    hooks.openLink = [](const QUrl&) {};
    // Together with the name `opened` passed to the constructor below, this address gives the
    // profile link that contentMuteTogglesOneCounter expects.
    hooks.webAddress = u"https://halvio.example"_s;
    // These three come from the same process root as the event objects the tests spy on. With
    // services of another root the sheet would work, but `blockChanged` and `muteChanged` would
    // not reach the spies.
    hooks.api = &test::processRoot().profileManage();
    hooks.socialGraph = &test::processRoot().socialGraph();
    hooks.follows = &test::processRoot().follows();
    auto* sheet = new ProfileOptionsSheet(screen, userId, u"opened"_s, hooks);
    showBottomSheet(screen, sheet);
    return sheet;
}

// ---- Without a backend ----

void ProfileManageTest::visitTimes_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    const qint64 day = 86400;
    // The casts matter: Qt Test checks the type of each value against its column, and a plain int
    // is refused in a qint64 column. Rows written as a multiple of `day` have the right type
    // already.
    QTest::newRow("9 s") << qint64(9) << u"الآن"_s;
    // A negative age puts the visit one hour after `now`, as a clock running ahead would. It reads
    // as "now" and not as a negative time.
    QTest::newRow("future") << qint64(-3600) << u"الآن"_s;
    QTest::newRow("59 s") << qint64(59) << u"منذ 59 ثانية"_s;
    // Only whole units count: 5400 s is one hour and a half and reads as 1 hour.
    QTest::newRow("90 min") << qint64(90 * 60) << u"منذ 1 ساعة"_s;
    QTest::newRow("6 days") << 6 * day << u"منذ 6 يوم"_s;
    // The rows from here on sit on both sides of each change of unit. 13 days hold one whole week,
    // written without a number, and 14 hold two; 29 days are still 4 weeks while 30 are a month;
    // 364 days give 12 months of 30 days, and one day more gives a year.
    QTest::newRow("13 days") << 13 * day << u"منذ أسبوع"_s;
    QTest::newRow("14 days") << 14 * day << u"منذ 2 أسابيع"_s;
    QTest::newRow("29 days") << 29 * day << u"منذ 4 أسابيع"_s;
    QTest::newRow("30 days") << 30 * day << u"منذ شهر"_s;
    QTest::newRow("364 days") << 364 * day << u"منذ 12 أشهر"_s;
    QTest::newRow("365 days") << 365 * day << u"منذ سنة"_s;
    QTest::newRow("730 days") << 730 * day << u"منذ 2 سنوات"_s;
}

void ProfileManageTest::visitTimes() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    // `now` is a fixed moment passed in as an argument, so the expected texts do not depend on
    // when the test runs.
    const QDateTime now = QDateTime::fromString(u"2026-03-01T12:00:00Z"_s, Qt::ISODate);
    QCOMPARE(ProfileManageRules::formatVisitTime(now.addSecs(-secondsAgo), now), text);
    // A visit without a known time gives an empty text. This does not depend on the row and is
    // simply repeated for each.
    QCOMPARE(ProfileManageRules::formatVisitTime(std::nullopt, now), QString());
}

void ProfileManageTest::listColumns_data() {
    QTest::addColumn<QString>("interestsJson");
    QTest::addColumn<QStringList>("interests");
    QTest::addColumn<QString>("languagesJson");
    QTest::addColumn<QStringList>("languageLines"); // "name/level"
    // The interests arrive as one string holding a database array literal with a bare, a quoted
    // and a space-padded element, and all three come out clean. The languages arrive as real
    // objects; the one without a level is kept with an empty level, hence the line that ends in a
    // slash.
    QTest::newRow("array literal text")
        << uR"("{قراءة,\"سفر\", برمجة}")"_s << QStringList{u"قراءة"_s, u"سفر"_s, u"برمجة"_s}
        << uR"([{"name":"العربية","level":"اللغة الأم"},{"name":"English"}])"_s
        << QStringList{u"العربية/اللغة الأم"_s, u"English/"_s};
    // An empty literal gives an empty list and not a list with one empty entry, and a text that is
    // no list at all gives no languages instead of an error.
    QTest::newRow("empty literal")
        << uR"("{}")"_s << QStringList{} << uR"("not a list")"_s << QStringList{};
    // Here each language is a JSON object written as text inside an array. The entry that does not
    // parse as one is dropped and the good one beside it survives.
    QTest::newRow("lists as stored")
        << uR"(["a","b"])"_s << QStringList{u"a"_s, u"b"_s}
        << uR"(["{\"name\":\"Français\",\"level\":\"متوسط\"}","junk"])"_s
        << QStringList{u"Français/متوسط"_s};
}

void ProfileManageTest::listColumns() {
    QFETCH(QString, interestsJson);
    QFETCH(QStringList, interests);
    QFETCH(QString, languagesJson);
    QFETCH(QStringList, languageLines);
    const auto value = [](const QString& json) {
        // QJsonDocument parses a document whose top level is an array or object, while some
        // columns here are bare strings. Wrapping solves it: the text `"{}"` becomes `["{}"]`,
        // whose first element is the string `{}`.
        return QJsonDocument::fromJson((u"["_s + json + u"]"_s).toUtf8()).array().at(0);
    };
    QCOMPARE(ProfileManageRules::parseInterests(value(interestsJson)), interests);
    const QList<ProfileLanguage> languages =
        ProfileManageRules::parseLanguages(value(languagesJson));
    QStringList lines;
    for (const ProfileLanguage& l : languages)
        lines << l.name + u"/"_s + l.level;
    QCOMPARE(lines, languageLines);
    // What the sheet writes reads back as the same list.
    const QJsonArray stored =
        QJsonArray::fromStringList(ProfileManageRules::languageTexts(languages));
    QCOMPARE(ProfileManageRules::parseLanguages(stored), languages);
}

void ProfileManageTest::usernameRules_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString lookAlike =
        u"اسم المستخدم يحتوي على أحرف مشابهة للأحرف اللاتينية؛ استخدم الأحرف الإنجليزية والأرقام و _ و . فقط"_s;
    const QString reserved = u"اسم المستخدم هذا محجوز، اختر اسماً آخر"_s;
    const QString shape = u"يرجى إدخال اسم مستخدم صالح (أحرف أو أرقام أو _ أو .)"_s;
    // The surrounding spaces do not count against the name, and the underscore and dot are
    // allowed.
    QTest::newRow("plain") << u"  sara_92.k "_s << QString();
    // The second letter is Cyrillic and looks the same as a Latin a. This row and the four after
    // it use escapes so that the odd character stays visible in the source; the last of them hides
    // a zero-width space that cannot be seen at all.
    QTest::newRow("cyrillic a") << u"s\u0430ra_92"_s << lookAlike;
    QTest::newRow("greek omicron") << u"r\u03BFot_user"_s << lookAlike;
    QTest::newRow("full-width") << u"\uFF53ara_92"_s << lookAlike;
    QTest::newRow("accented latin") << u"s\u00E1ra_92"_s << lookAlike;
    QTest::newRow("zero width") << u"sara\u200B_92"_s << lookAlike;
    // Arabic letters cannot be confused with Latin ones, so this name gets the general message
    // about allowed characters and not the look-alike one.
    QTest::newRow("arabic letters") << u"سارة_92"_s << shape;
    QTest::newRow("too long") << QString(31, u'a') << shape;
    QTest::newRow("settings") << u"settings"_s << reserved;
    // Reserved words are compared without regard to case, so a capital letter does not get round
    // the list.
    QTest::newRow("route word any case") << u"Reset"_s << reserved;
    QTest::newRow("post") << u"post"_s << reserved;
}

void ProfileManageTest::usernameRules() {
    QFETCH(QString, username);
    QFETCH(QString, message);
    // An accepted name returns no error at all; `value_or` turns that into the empty string the
    // table uses for "accepted".
    QCOMPARE(ProfileManageRules::usernameError(username).value_or(QString()), message);
}

void ProfileManageTest::profileLinkAndLabels() {
    // Two things at once: the slash at the end of the address is not doubled, and the row's own
    // user name wins over `x`, the name the screen was opened with.
    QCOMPARE(ProfileManageRules::profileLink(u"https://halvio.app/"_s, u"sara"_s, u"x"_s),
             u"https://halvio.app/sara"_s);
    // A row without a user name links the name the screen was opened with.
    QCOMPARE(ProfileManageRules::profileLink(u"https://halvio.app"_s, {}, u"opened"_s),
             u"https://halvio.app/opened"_s);
    // The label names what a tap will do and not the current state: an accepted follow offers
    // unfollowing, a pending one offers withdrawing the request, and a rejected one offers
    // following again. The mute label works the same way, so `true` (muted) offers following the
    // posts again.
    QCOMPARE(ProfileManageRules::relationLabel(u"accepted"_s), u"إلغاء المتابعة"_s);
    QCOMPARE(ProfileManageRules::relationLabel(u"pending"_s), u"إلغاء الطلب"_s);
    QCOMPARE(ProfileManageRules::relationLabel(u"rejected"_s), u"متابعة"_s);
    QCOMPARE(ProfileManageRules::contentMuteLabel(u"posts"_s, true), u"متابعة المنشورات"_s);
    // The limit applies to the trimmed text. This input is 112 characters long with its four
    // spaces, but 108 remain and pass; the next line has 109 without any spaces and is refused.
    QCOMPARE(ProfileManageRules::bioError(u"  "_s + QString(108, u'ب') + u"  "_s), std::nullopt);
    QVERIFY(ProfileManageRules::bioError(QString(109, u'ب')));
}

void ProfileManageTest::visitorRows() {
    // Three rows go in and two come out: the row without a visitor id is dropped. In the others a
    // bad value costs only that value: a null name becomes the general word for a user, a missing
    // count becomes 1, and an unreadable time leaves the visit without a time.
    const QJsonArray rows = QJsonDocument::fromJson(R"([
        {"visitor_id":"7c0a5d3e-0000-4000-8000-000000000001","visitor_name":null,
         "last_visit_at":"2026-01-01T10:00:00Z"},
        {"visitor_name":"بلا معرف"},
        {"visitor_id":"7c0a5d3e-0000-4000-8000-000000000002","visitor_name":"ليلى",
         "visitor_verified":true,"visit_count":3,"last_visit_at":"not a time"}])")
                                .array();
    const QList<ProfileVisitor> visitors = listFromRows<ProfileVisitor>(rows);
    QCOMPARE(visitors.size(), 2);
    QCOMPARE(visitors[0].name, u"مستخدم"_s);
    QCOMPARE(visitors[0].visitCount, 1);
    QVERIFY(visitors[0].lastVisitAt);
    QCOMPARE(visitors[1].visitCount, 3);
    QVERIFY(visitors[1].isVerified);
    QVERIFY(!visitors[1].lastVisitAt);
}

// ---- Against the backend ----

// The sheet's ticked box draws a tick inside its filled square, not a plain block.
void ProfileManageTest::checkedBoxShowsItsTick() {
    auto* w = window(500);
    // A failed QVERIFY returns from the function at once; the guard deletes the window on that
    // path too.
    const auto gone = qScopeGuard([w] { delete w; });
    auto* sheet = new ProfileEditSheet(w, ProfileEditValues{}, manageHooks());
    showBottomSheet(w, sheet);
    QVERIFY(waitFor([&] { return sheet->isVisible(); }));
    auto* box = findByName<QCheckBox>(sheet, u"editShowBirthDate"_s);
    QVERIFY(box);
    // The box is ticked in code because only its drawing is tested here; nothing is saved, so the
    // test does not ask for a signed-in user.
    box->setChecked(true);
    const QImage image = box->grab().toImage();
    // The filled square: the pixels of the fill colour, and inside their bounds the light ones.
    const QColor fill =
        AppTheme::getLightTheme(u"default"_s).colors.extras.value(u"checkboxFill"_s);
    // Starts as a null rectangle. Uniting a null rectangle with another gives the other one, so
    // the first matching pixel sets the bounds and later ones only widen them.
    QRect square;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The colour distance is the sum of the differences in red, green and blue. A pixel
            // that is off by 10 in each channel scores 30 and still counts as fill, which leaves
            // room for smoothed edges; one that is off by 14 in each scores 42 and does not.
            if (std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) +
                    std::abs(c.blue() - fill.blue()) <
                40)
                square |= QRect(x, y, 1, 1);
        }
    // No matching pixel leaves a width of 0 and fails the lower bound. The upper bound catches a
    // fill that spreads beyond the square, for instance over the label.
    QVERIFY2(square.width() >= 12 && square.width() < 30, "no filled square");
    // Counts the pixels inside the square whose lightness is above 220 of 255. The tick has to
    // contribute more than 6 of them; the count is printed when it does not.
    int light = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            light += image.pixelColor(x, y).lightness() > 220 ? 1 : 0;
    QVERIFY2(light > 6, qPrintable(QString::number(light)));
}

void ProfileManageTest::bioStartsOnTheSideOfItsText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("atTheRight");
    QTest::newRow("arabic") << u"مرحبا بكم"_s << true;
    QTest::newRow("english") << u"hello there"_s << false;
    // In mixed text the first letters decide the side, not the script with more letters. The next
    // row is the mirror case, and it has to start at the left although the window itself runs from
    // right to left.
    QTest::newRow("arabic first, then latin") << u"أحب C++ كثيرا"_s << true;
    QTest::newRow("latin first, then arabic") << u"Qt مكتبة"_s << false;
}

// Typed text starts on the side it reads from, in the sheet's own bio field; what was typed is
// stored as typed.
void ProfileManageTest::bioStartsOnTheSideOfItsText() {
    QFETCH(QString, typed);
    QFETCH(bool, atTheRight);
    auto* w = window(500);
    const auto gone = qScopeGuard([w] { delete w; });
    auto* sheet = new ProfileEditSheet(w, ProfileEditValues{}, manageHooks());
    showBottomSheet(w, sheet);
    QVERIFY(waitFor([&] { return sheet->isVisible(); }));
    auto* bio = findByName<QPlainTextEdit>(sheet, u"editBio"_s);
    QVERIFY(bio);
    bio->setFocus(Qt::OtherFocusReason);
    // Characters are sent one at a time as key presses, because setting the text in code would
    // skip the path that typing takes. The event carries the text itself, so no real key code is
    // needed, and sendEvent returns only once the field has handled it.
    for (const QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(bio, &press);
    }
    // Choosing a side must not leave invisible direction marks in the text, since the field's
    // content is what gets saved.
    QCOMPARE(bio->toPlainText(), typed);
    QVERIFY(waitFor([&] { return !bio->viewport()->grab().isNull(); }));
    // Where the ink of the typed line lies in the field.
    const QImage image = bio->viewport()->grab().toImage();
    // The background is sampled in the middle, 4 pixels above the lower edge, where one short line
    // of text at the top does not reach.
    const QColor paper = image.pixelColor(image.width() / 2, image.height() - 4);
    // The bounds start inverted, so a field without ink ends with `right` below `left` and fails
    // the check after the loop instead of passing by accident.
    int left = image.width();
    int right = -1;
    // Only the top 40 pixel rows are searched, where the first line lies. Ink is whatever differs
    // from the background by more than 80 in lightness.
    for (int y = 0; y < std::min(image.height(), 40); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.lightness() - paper.lightness()) > 80) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    QVERIFY2(right > left, "no text drawn");
    // The whole line must lie in one half and begin within 24 pixels of that edge. In an image 400
    // wide, text at the right needs `left` above 200 and `right` above 376; text at the left needs
    // `right` below 200 and `left` below 24.
    const int middle = image.width() / 2;
    if (atTheRight)
        QVERIFY2(left > middle && image.width() - right < 24,
                 qPrintable(u"ink from %1 to %2 of %3"_s.arg(left).arg(right).arg(image.width())));
    else
        QVERIFY2(right < middle && left < 24,
                 qPrintable(u"ink from %1 to %2 of %3"_s.arg(left).arg(right).arg(image.width())));
    // The row's name becomes part of the file name, so spaces and commas are replaced: "latin
    // first, then arabic" ends as `latin_first__then_arabic`, with two underscores where the comma
    // and the space stood.
    test::saveScreenshot(
        sheet,
        u"bio_direction_"_s +
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_'));
}

void ProfileManageTest::editSheetSavesEveryField() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"edit"_s);
    signInAs(me);
    // The two columns are seeded for opposite reasons: the website is emptied in the sheet and has
    // to be cleared, while the gender is not touched and has to survive the save.
    QVERIFY(harness
                .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + me.id,
                           QJsonObject{{u"website"_s, u"https://old.example"_s},
                                       {u"gender"_s, u"female"_s}})
                .isArray());
    auto* w = window(500);
    // Starts as true so that the false checked after the save can only have come from the
    // callback.
    bool savedShown = true;
    int saves = 0;
    ProfileEditSheet::Hooks hooks;
    hooks.api = &test::processRoot().profileManage();
    hooks.saved = [&](bool show) {
        savedShown = show;
        ++saves;
    };
    // The picker answers only when it is offered the expected starting date. Otherwise it returns
    // nothing, the birth date never appears on its button, and the wait for it below fails.
    hooks.pickDate = [](QWidget*, QDate first) -> QCoro::Task<std::optional<QDate>> {
        // No date was set: the picker starts 18 years back.
        if (first != QDate::currentDate().addYears(-18))
            co_return std::nullopt;
        co_return QDate(1990, 5, 1);
    };
    const QJsonObject row = profileRow(me.id);
    auto* sheet = new ProfileEditSheet(w, ProfileEditValues::fromRow(row, true), hooks);
    showBottomSheet(w, sheet);
    QVERIFY(waitFor([&] { return sheet->isVisible(); }));

    // The spaces around the category, like those around the bio further down, check that texts are
    // trimmed before they are stored. The empty website is a deliberate clearing.
    const QList<std::pair<QString, QString>> texts{
        {u"editCategory"_s, u" مصمم "_s},
        {u"editWebsite"_s, u""_s},
        {u"editCountry"_s, u"الأردن"_s},
        {u"editCity"_s, u"عمّان"_s},
        {u"editEducation"_s, u"هندسة"_s},
        {u"editWork"_s, u"مطوّرة"_s},
        {u"editFacebook"_s, u"https://fb.example/s"_s},
        {u"editTwitter"_s, u"https://x.example/s"_s},
        {u"editLinkedin"_s, u"https://in.example/s"_s},
        {u"editInstagram"_s, u"https://ig.example/s"_s},
        {u"editTiktok"_s, u"https://tt.example/s"_s},
        {u"editPinterest"_s, u"https://pin.example/s"_s}};
    for (const auto& [name, text] : texts) {
        auto* field = findByName<QLineEdit>(sheet, name);
        QVERIFY2(field, qPrintable(name));
        field->setText(text);
    }
    findByName<QPlainTextEdit>(sheet, u"editBio"_s)->setPlainText(u"  نبذة قصيرة  "_s);
    findByName<QComboBox>(sheet, u"editMaritalStatus"_s)->setCurrentIndex(2); // married
    findByName<QCheckBox>(sheet, u"editShowBirthDate"_s)->setChecked(false);
    test::click(findByName(sheet, u"editBirthDate"_s));
    QVERIFY(waitFor([&] { return findByText(sheet, u"1990-05-01"_s); }));
    // Three entries are added but only two may remain: the blank one is ignored, as the check of
    // `interests` below confirms.
    for (const QString& interest : {u"قراءة"_s, u"  "_s, u"سفر"_s}) {
        findByName<QLineEdit>(sheet, u"editInterestInput"_s)->setText(interest);
        test::click(findByName(sheet, u"editInterestAdd"_s));
    }
    // A language without a level is refused with the Part's message.
    findByName<QLineEdit>(sheet, u"editLanguageName"_s)->setText(u"English"_s);
    // The name typed before this refused attempt is not typed again. Choosing a level and pressing
    // the same button has to be enough, so the refusal must leave the name in its field.
    test::click(findByName(sheet, u"editLanguageAdd"_s));
    QVERIFY(sawSnack(w, u"يرجى إدخال اسم اللغة والمستوى"_s));
    findByName<QComboBox>(sheet, u"editLanguageLevel"_s)->setCurrentIndex(4); // طلاقة
    test::click(findByName(sheet, u"editLanguageAdd"_s));
    // Exactly one entry shows that the refused attempt did not slip a language without a level
    // into the list.
    QCOMPARE(sheet->values().languages.size(), 1);
    QCOMPARE(sheet->values().interests, (QStringList{u"قراءة"_s, u"سفر"_s}));

    test::click(findByName(sheet, u"editSave"_s));
    QVERIFY(sawSnack(w, u"تم تحديث الملف الشخصي بنجاح"_s));
    // Counted after the success message, so the callback has to have run by then, and only once.
    QCOMPARE(saves, 1);
    QCOMPARE(savedShown, false);

    const QJsonObject saved = profileRow(me.id);
    QCOMPARE(saved.value(u"bio"_s).toString(), u"نبذة قصيرة"_s);
    QCOMPARE(saved.value(u"profile_category"_s).toString(), u"مصمم"_s);
    QCOMPARE(saved.value(u"website"_s).toString(), QString()); // cleared, not kept
    // Needed beside the line above, because toString() gives an empty string for a null as well.
    // Clearing the field has to store an empty text.
    QVERIFY(!saved.value(u"website"_s).isNull());
    QCOMPARE(saved.value(u"gender"_s).toString(), u"female"_s); // untouched, kept
    QCOMPARE(saved.value(u"marital_status"_s).toString(), u"married"_s);
    QCOMPARE(saved.value(u"city"_s).toString(), u"عمّان"_s);
    QCOMPARE(saved.value(u"work"_s).toString(), u"مطوّرة"_s);
    QCOMPARE(saved.value(u"pinterest_url"_s).toString(), u"https://pin.example/s"_s);
    // The fallback is true, so a missing column fails here instead of passing as false.
    QCOMPARE(saved.value(u"show_birth_date"_s).toBool(true), false);
    QCOMPARE(ProfileManageRules::parseInterests(saved.value(u"interests"_s)),
             (QStringList{u"قراءة"_s, u"سفر"_s}));

    // The owner's own read gives everything back, the hidden birth date included.
    const auto own = await(test::processRoot().profileManage().fetchProfile(me.id));
    // Three things are checked before the double dereference below: that the call succeeded, that
    // it carries a result, and that the result holds a profile.
    QVERIFY(own.ok() && own.value && *own.value);
    const ProfileEditValues reread = ProfileEditValues::fromRow((**own.value).toMap(), false);
    QCOMPARE(reread.birthDate, std::optional<QDate>(QDate(1990, 5, 1)));
    QCOMPARE(reread.languages, (QList<ProfileLanguage>{{u"English"_s, u"طلاقة"_s}}));
    QCOMPARE(reread.facebookUrl, u"https://fb.example/s"_s);
    QCOMPARE(reread.education, u"هندسة"_s);

    // The edit is listed in the owner's activity log, naming the columns it wrote.
    std::optional<ActivityLogEntry> logged;
    // Polled, so the entry may arrive a little after the success message. The user was created for
    // this test, so the first entry listed for `profile` can only come from the edit above.
    QVERIFY(waitFor([&] {
        const auto listed = await(
            test::processRoot().activityLog().fetchMyActivityLogs(u"profile"_s, std::nullopt));
        if (listed.ok() && listed.value && !listed.value->isEmpty())
            logged = listed.value->first();
        return logged.has_value();
    }));
    QCOMPARE(logged->type, u"update_profile"_s);
    QCOMPARE(logged->targetId, std::optional<QString>(me.id));
    QVERIFY(logged->extraData);
    const QJsonArray fields = logged->extraData->value(u"fields"_s).toArray();
    QVERIFY(fields.contains(u"bio"_s) && fields.contains(u"profile_category"_s));
    QVERIFY(!fields.contains(u"name"_s)); // only what the sheet wrote
    delete w;
}

void ProfileManageTest::editSheetRefusesLongBioAndKeepsEntries() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"longbio"_s);
    signInAs(me);
    // Twelve characters over the limit and written with the admin call, because the sheet itself
    // would refuse to save it.
    const QString longBio = QString(120, u'ن');
    QVERIFY(harness
                .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + me.id,
                           QJsonObject{{u"bio"_s, longBio}})
                .isArray());
    auto* w = window(500);
    auto* sheet =
        new ProfileEditSheet(w, ProfileEditValues::fromRow(profileRow(me.id), true), manageHooks());
    showBottomSheet(w, sheet);
    // Opens whole, is refused until shortened.
    QCOMPARE(findByName<QPlainTextEdit>(sheet, u"editBio"_s)->toPlainText(), longBio);
    findByName<QLineEdit>(sheet, u"editCity"_s)->setText(u"إربد"_s);
    test::click(findByName(sheet, u"editSave"_s));
    QVERIFY(sawSnack(w, u"السيرة الذاتية طويلة جداً (108 حرف كحد أقصى)"_s));
    // The city was valid, yet it must not be stored either: the sheet's check on the bio stops the
    // whole save before anything is written.
    QCOMPARE(profileRow(me.id).value(u"city"_s).toString(), QString());
    // A sheet that still has an enclosing modal route has not been closed.
    QVERIFY(ModalRoute::enclosing(sheet));

    // A refused write keeps the sheet open with every entry as typed.
    findByName<QPlainTextEdit>(sheet, u"editBio"_s)->setPlainText(u"قصيرة"_s);
    // The bio is now acceptable, so the save gets past the check on its length, and the overlong
    // city is what causes the refusal.
    findByName<QLineEdit>(sheet, u"editCity"_s)->setText(QString(300, u'م'));
    test::click(findByName(sheet, u"editSave"_s));
    // Only the start of the message is compared, since the rest describes the particular failure.
    QVERIFY(waitFor([&] {
        return currentSnackBar(w) && currentSnackBar(w)->text().startsWith(u"فشل التحديث: "_s);
    }));
    QVERIFY(ModalRoute::enclosing(sheet));
    QCOMPARE(findByName<QLineEdit>(sheet, u"editCity"_s)->text(), QString(300, u'م'));
    // The short bio went out in the same save as the refused city and is not stored: either all
    // columns of an edit are written or none.
    QCOMPARE(profileRow(me.id).value(u"bio"_s).toString(), longBio);
    delete w;
}

void ProfileManageTest::nameAndUsernamePage_data() {
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("typedUsername"); // "%taken%": the other user's name in capitals
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    // `%id%` and `%taken%` are filled in by the test, since data rows are built before the random
    // tag exists. The spaces around both values are part of the case.
    QTest::newRow("trimmed and stored")
        << u"  سارة أحمد  "_s << u" sara_%id% "_s << u"تم حفظ المعلومات"_s << true;
    QTest::newRow("taken in another case")
        << u"سارة"_s << u"%taken%"_s << u"فشل الحفظ: اسم المستخدم مستخدم بالفعل، اختر اسماً آخر"_s
        << false;
    QTest::newRow("look-alike letters")
        << u"سارة"_s << u"s\u0430ra_%id%"_s
        << u"فشل الحفظ: اسم المستخدم يحتوي على أحرف مشابهة للأحرف اللاتينية؛ استخدم الأحرف الإنجليزية والأرقام و _ و . فقط"_s
        << false;
    QTest::newRow("reserved") << u"سارة"_s << u"Settings"_s
                              << u"فشل الحفظ: اسم المستخدم هذا محجوز، اختر اسماً آخر"_s << false;
    // One character over the limit of 100, paired with an acceptable user name, so that the name
    // alone causes the refusal.
    QTest::newRow("name too long") << QString(101, u'س') << u"sara_%id%"_s
                                   << u"فشل الحفظ: الاسم طويل جداً (100 حرف كحد أقصى)"_s << false;
}

void ProfileManageTest::nameAndUsernamePage() {
    if (!hasBackend)
        QFAIL("no backend");
    QFETCH(QString, typedName);
    QFETCH(QString, typedUsername);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    // Eight random hex digits keep the user names of different rows, and of repeated runs against
    // the same backend, from colliding with each other.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const auto other = makeUser(u"holder"_s);
    const QString takenName = u"taken_"_s + tag;
    QVERIFY(harness
                .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + other.id,
                           QJsonObject{{u"username"_s, takenName}})
                .isArray());
    const auto me = makeUser(u"names"_s);
    signInAs(me);
    const QJsonObject before = profileRow(me.id);
    QString username = typedUsername;
    // For a tag such as 1a2b3c4d, the held name `taken_1a2b3c4d` is typed as `TAKEN_1A2B3C4D`.
    // Only a comparison that ignores case sees that it is taken.
    username.replace(u"%id%"_s, tag).replace(u"%taken%"_s, takenName.toUpper());

    auto* w = window(500);
    auto* page = new ProfileInfoPage(test::processRoot().profileManage());
    w->layout()->addWidget(page);
    // The fields are filled by the page's first load. Typing before it ends would let the loaded
    // values overwrite what the test entered.
    QVERIFY(waitFor([&] { return !page->isLoading(); }));
    QCOMPARE(findByName<QLineEdit>(page, u"infoName"_s)->text(),
             before.value(u"name"_s).toString());
    QVERIFY(findByText(page, me.email));
    findByName<QLineEdit>(page, u"infoName"_s)->setText(typedName);
    findByName<QLineEdit>(page, u"infoUsername"_s)->setText(username);
    test::click(findByName(page, u"infoSave"_s));
    QVERIFY(sawSnack(w, message));
    const QJsonObject after = profileRow(me.id);
    if (stored) {
        QCOMPARE(after.value(u"name"_s).toString(), typedName.trimmed());
        QCOMPARE(after.value(u"username"_s).toString(), username.trimmed());
        // The reload shows what the backend now holds.
        QVERIFY(waitFor([&] {
            return findByName<QLineEdit>(page, u"infoName"_s)->text() == typedName.trimmed();
        }));
    } else {
        // The name is compared as well, because in most refused rows it was valid on its own: a
        // bad user name must not leave half of the form saved. Comparing JSON values also tells
        // null from an empty text.
        QCOMPARE(after.value(u"name"_s), before.value(u"name"_s));
        QCOMPARE(after.value(u"username"_s), before.value(u"username"_s));
        // The field keeps exactly what was typed, untrimmed, so the user can correct it instead of
        // starting over.
        QCOMPARE(findByName<QLineEdit>(page, u"infoUsername"_s)->text(), username);
    }
    delete w;
}

void ProfileManageTest::backendRefusesUsernames_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("code");
    // 23514 is PostgreSQL's code for a violated check constraint and 23505 the one for a violated
    // unique constraint. The codes show which of the two rules refused the name.
    QTest::newRow("reserved") << u"settings"_s << u"23514"_s;
    QTest::newRow("reserved in capitals") << u"POST"_s << u"23514"_s;
    QTest::newRow("look-alike") << u"s\u0430ra_%id%"_s << u"23514"_s;
    QTest::newRow("too long") << QString(31, u'z') << u"23514"_s;
    QTest::newRow("taken in another case") << u"%taken%"_s << u"23505"_s;
}

void ProfileManageTest::backendRefusesUsernames() {
    if (!hasBackend)
        QFAIL("no backend");
    QFETCH(QString, username);
    QFETCH(QString, code);
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const auto other = makeUser(u"holder"_s);
    const QString takenName = u"Held_"_s + tag;
    QVERIFY(harness
                .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + other.id,
                           QJsonObject{{u"username"_s, takenName}})
                .isArray());
    // The held name has a capital H and is tried in lower case, so a uniqueness rule that compares
    // the exact text would let it through.
    username.replace(u"%id%"_s, tag).replace(u"%taken%"_s, takenName.toLower());
    // This client writes to the table directly, without the page and its rules in
    // ProfileManageRules, so whatever refuses the name is the database itself.
    SignedInClient me(harness, makeUser(u"rest"_s));
    QVERIFY2(me.ok(), qPrintable(me.error()));
    const QJsonObject change{{u"username"_s, username}};
    const auto out =
        await(me->from(u"profiles"_s).update(change).eq(u"id"_s, me.userId()).execute());
    // `backendError` has to be present too: a call that failed for another reason, such as a lost
    // connection, would not prove that the name was refused.
    QVERIFY(!out.ok() && out.backendError);
    QCOMPARE(out.backendError->code, code);
    QVERIFY(profileRow(me.userId()).value(u"username"_s).toString() != username);
}

void ProfileManageTest::reportIsStoredOncePerReporter() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto target = makeUser(u"reported"_s);
    const auto me = makeUser(u"reporter"_s);
    signInAs(me);
    auto* w = window(500);
    ScreenFlags flags;
    auto* sheet = openSheet(w, flags, target.id);
    QVERIFY(waitFor([&] { return findByText(sheet, u"إبلاغ عن الحساب"_s); }));

    // Dismissing the reason dialog stores nothing.
    test::click(findByText(sheet, u"إبلاغ عن الحساب"_s));
    QVERIFY(waitFor([&] { return findByText(w, u"اختر سبب الإبلاغ"_s); }));
    // The key goes to the topmost route, which is the dialog lying above the sheet. The sheet has
    // to stay open, since it is used again right after.
    QTest::keyClick(ModalRoute::topmost(w), Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !findByText(w, u"اختر سبب الإبلاغ"_s); }));
    QVERIFY(!flags.state.reportSent);

    test::click(findByText(sheet, u"إبلاغ عن الحساب"_s));
    QVERIFY(waitFor([&] { return findByText(w, u"انتحال هوية"_s); }));
    test::click(findByText(w, u"انتحال هوية"_s));
    QVERIFY(sawSnack(w, u"تم إرسال التقرير بنجاح، شكراً لتعاونك"_s));
    QVERIFY(flags.state.reportSent);
    // The dialog has to be gone before the next tap; otherwise the later check that no dialog
    // opened could find the old one.
    QVERIFY(waitFor([&] { return !findByText(w, u"اختر سبب الإبلاغ"_s); }));
    test::click(findByText(sheet, u"إبلاغ عن الحساب"_s));
    // This answer comes from the `reportSent` flag of the screen, without asking for a reason
    // again. The message further down, without the mention of the session, is the answer for a
    // report that the backend already holds.
    QVERIFY(sawSnack(w, u"تم إرسال تقرير لهذا الحساب بالفعل في هذه الجلسة"_s));
    QVERIFY(!findByText(w, u"اختر سبب الإبلاغ"_s));

    // A new visit may send again; the backend keeps the first report alone.
    ScreenFlags again;
    closeSheet(sheet);
    auto* second = openSheet(w, again, target.id);
    QVERIFY(waitFor([&] { return findByText(second, u"إبلاغ عن الحساب"_s); }));
    test::click(findByText(second, u"إبلاغ عن الحساب"_s));
    QVERIFY(waitFor([&] { return findByText(w, u"سلوك مزعج"_s); }));
    test::click(findByText(w, u"سلوك مزعج"_s));
    QVERIFY(sawSnack(w, u"تم إرسال تقرير لهذا الحساب بالفعل"_s));
    const QJsonArray rows = reportRows(me.id, target.id);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].toObject().value(u"reason"_s).toString(), u"انتحال هوية"_s);
    delete w;
}

void ProfileManageTest::reportsBelongToTheirReporter() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto target = makeUser(u"target"_s);
    SignedInClient reporter(harness, makeUser(u"reporter"_s));
    SignedInClient stranger(harness, makeUser(u"stranger"_s));
    QVERIFY(reporter.ok() && stranger.ok());
    // The client's clock says 2001; the row says when the server took it.
    const QJsonObject row{{u"reporter_id"_s, reporter.userId()},
                          {u"reported_user_id"_s, target.id},
                          {u"reason"_s, u"سلوك مزعج"_s},
                          {u"created_at"_s, u"2001-01-01T00:00:00Z"_s}};
    QVERIFY(await(reporter->from(u"reports"_s).insert(row).execute()).ok());
    const QJsonArray stored = reportRows(reporter.userId(), target.id);
    QCOMPARE(stored.size(), 1);
    const QDateTime at =
        QDateTime::fromString(stored[0].toObject().value(u"created_at"_s).toString(), Qt::ISODate);
    // The absolute difference allows the clocks of the server and the test machine to differ in
    // either direction, by less than ten minutes.
    QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 600);

    // Another user neither reads it nor reports in the reporter's name; nobody reports twice.
    const auto read =
        await(stranger->from(u"reports"_s).select().eq(u"reported_user_id"_s, target.id).execute());
    // The read itself succeeds and returns no rows: to a stranger, reports by others look as if
    // they did not exist, and no error hints at them.
    QVERIFY(read.ok());
    QCOMPARE(read.value->data.toArray().size(), 0);
    // The copy still names the reporter as its author while the stranger sends it. The same row is
    // then sent by the reporter, where only the uniqueness rule stands in its way.
    QJsonObject forged = row;
    forged.remove(u"created_at"_s);
    QVERIFY(!await(stranger->from(u"reports"_s).insert(forged).execute()).ok());
    const auto twice = await(reporter->from(u"reports"_s).insert(forged).execute());
    QVERIFY(!twice.ok() && twice.backendError);
    QCOMPARE(twice.backendError->code, u"23505"_s);
    QCOMPARE(reportRows(reporter.userId(), target.id).size(), 1);
}

void ProfileManageTest::blockFailureRestoresAndBlockEndsFollows() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"blocker"_s);
    const auto target = makeUser(u"blocked"_s);
    signInAs(me);
    auto* w = window(500);

    // The backend refuses both writes (the id is no user id): each label comes back.
    ScreenFlags ghost;
    auto* failing = openSheet(w, ghost, u"not-a-user"_s);
    QVERIFY(waitFor([&] { return findByText(failing, u"حظر المستخدم"_s); }));
    test::click(findByText(failing, u"حظر المستخدم"_s));
    QVERIFY(sawSnack(w, u"فشل تنفيذ العملية، حاول مرة أخرى"_s));
    QVERIFY(!ghost.state.isBlockedByMe);
    QVERIFY(waitFor([&] { return findByText(failing, u"حظر المستخدم"_s); }));
    closeSheet(failing);
    // Set by hand so that the reopened sheet offers unblocking, which makes the second half test
    // the failure in the opposite direction.
    ghost.state.isBlockedByMe = true;
    failing = openSheet(w, ghost, u"not-a-user"_s);
    QVERIFY(waitFor([&] { return findByText(failing, u"إلغاء الحظر"_s); }));
    test::click(findByText(failing, u"إلغاء الحظر"_s));
    QVERIFY(sawSnack(w, u"فشل تنفيذ العملية، حاول مرة أخرى"_s));
    QVERIFY(ghost.state.isBlockedByMe);
    QVERIFY(waitFor([&] { return findByText(failing, u"إلغاء الحظر"_s); }));
    closeSheet(failing);

    // Following each other; the block ends both follows and the label reads "متابعة".
    SignedInClient them(harness, target);
    QVERIFY(them.ok());
    const QJsonObject mine{
        {u"follower_id"_s, me.id}, {u"following_id"_s, target.id}, {u"status"_s, u"accepted"_s}};
    const QJsonObject theirs{
        {u"follower_id"_s, target.id}, {u"following_id"_s, me.id}, {u"status"_s, u"accepted"_s}};
    QVERIFY(harness.adminRest("POST", u"/rest/v1/follows"_s, QJsonArray{mine, theirs}).isArray());
    ScreenFlags flags;
    // The follow rows exist in the backend, but the sheet's load callback fetches nothing here, so
    // the matching status has to be put in place by hand.
    flags.state.followStatus = u"accepted"_s;
    // Created only after the failed attempts above, so the single event counted below belongs to
    // the block that succeeded.
    QSignalSpy blocks(&test::processRoot().socialGraph().events(),
                      &SocialGraphEvents::blockChanged);
    auto* sheet = openSheet(w, flags, target.id);
    QVERIFY(waitFor([&] { return findByText(sheet, u"إلغاء المتابعة"_s); }));
    test::click(findByText(sheet, u"حظر المستخدم"_s));
    QVERIFY(sawSnack(w, u"تم حظر هذا الحساب بنجاح"_s));
    QVERIFY(flags.state.isBlockedByMe);
    QCOMPARE(flags.state.followStatus, u"not_following"_s);
    QVERIFY(waitFor(
        [&] { return findByText(sheet, u"متابعة"_s) && findByText(sheet, u"إلغاء الحظر"_s); }));
    QCOMPARE(blocks.size(), 1);
    QCOMPARE(blocks.first(), (QVariantList{target.id, true}));
    // Matches a follow in either direction, so one request shows that both rows are gone. The same
    // filter is used again after unblocking.
    const QString between = u"/rest/v1/follows?or=(and(follower_id.eq."_s + me.id +
                            u",following_id.eq."_s + target.id + u"),and(follower_id.eq."_s +
                            target.id + u",following_id.eq."_s + me.id + u"))"_s;
    QCOMPARE(harness.adminRest("GET", between).toArray().size(), 0);
    QCOMPARE(harness
                 .adminRest("GET", u"/rest/v1/blocks?user_id=eq."_s + me.id +
                                       u"&blocked_user_id=eq."_s + target.id)
                 .toArray()
                 .size(),
             1);

    // Unblocking lifts the block and brings no follow back.
    test::click(findByText(sheet, u"إلغاء الحظر"_s));
    QVERIFY(sawSnack(w, u"تم إلغاء الحظر بنجاح"_s));
    QVERIFY(!flags.state.isBlockedByMe);
    QCOMPARE(flags.state.followStatus, u"not_following"_s);
    // Unblocking must not restore the follows the block ended; either side has to follow again on
    // its own.
    QCOMPARE(harness.adminRest("GET", between).toArray().size(), 0);
    delete w;
}

void ProfileManageTest::contentMuteTogglesOneCounter() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"muter"_s);
    const auto target = makeUser(u"muted"_s);
    signInAs(me);
    auto* w = window(500);
    ScreenFlags flags;
    auto* sheet = openSheet(w, flags, target.id);
    QCOMPARE(sheet->profileLink(), u"https://halvio.example/opened"_s);
    QSignalSpy mutes(&test::processRoot().socialGraph().events(), &SocialGraphEvents::muteChanged);
    // Taken before the tap so it can be compared afterwards: muting posts must leave the counter
    // that refreshes the stories alone.
    const int stories = service().storiesRefreshNotifier.value();
    QVERIFY(waitFor([&] { return findByText(sheet, u"إلغاء متابعة المنشورات"_s); }));
    test::click(findByText(sheet, u"إلغاء متابعة المنشورات"_s));
    QVERIFY(waitFor([&] { return mutes.size() == 1; }));
    QCOMPARE(mutes.first(), (QVariantList{target.id, u"posts"_s, true}));
    QVERIFY(flags.state.isPostsMuted);
    QVERIFY(waitFor([&] { return findByText(sheet, u"متابعة المنشورات"_s); }));
    QCOMPARE(service().storiesRefreshNotifier.value(), stories);
    // Asks the backend again, since the label and flag checked above are only local. A failed call
    // counts as not muted and therefore fails the test.
    QVERIFY(await(test::processRoot().socialGraph().isUserContentMuted(target.id, u"posts"_s))
                .valueOr(false));
    delete w;
}

void ProfileManageTest::visitorsListedForTheOwnerOnly() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"owner"_s);
    SignedInClient first(harness, makeUser(u"visitor1"_s));
    SignedInClient second(harness, makeUser(u"visitor2"_s));
    QVERIFY(first.ok() && second.ok());
    // The same arguments serve both calls: recording a visit to this owner and, further down,
    // asking for the owner's list.
    const supabase::RpcArguments visit{{u"p_profile_owner_id"_s, owner.id}};
    QVERIFY(await(first->rpc(u"record_profile_visit"_s, visit).execute()).ok());
    QVERIFY(await(second->rpc(u"record_profile_visit"_s, visit).execute()).ok());
    // A visit more than a minute later counts again.
    QVERIFY(harness
                .adminRest("PATCH",
                           u"/rest/v1/profile_visits?profile_owner_id=eq."_s + owner.id +
                               u"&visitor_id=eq."_s + second.userId(),
                           QJsonObject{{u"visited_at"_s, u"2020-01-01T00:00:00Z"_s}})
                .isArray());
    QVERIFY(await(second->rpc(u"record_profile_visit"_s, visit).execute()).ok());

    // Another user asking for the owner's visitors is refused by the backend.
    const auto refused = await(first->rpc(u"get_profile_visitors"_s, visit).execute());
    // 42501 is PostgreSQL's code for insufficient privilege, so the call was turned down for lack
    // of rights and did not merely return an empty list.
    QVERIFY(!refused.ok() && refused.backendError);
    QCOMPARE(refused.backendError->code, u"42501"_s);

    signInAs(owner);
    auto* w = window(500);
    auto* page = new ProfileVisitorsPage(test::processRoot().profileManage());
    w->layout()->addWidget(page);
    QVERIFY(waitFor([&] { return !page->isLoading(); }, 10000));
    QVERIFY(page->isOwn());
    // Two visitors although three visits were recorded: repeated visits are gathered in one entry
    // with a count. The second visitor came last and therefore stands first.
    QCOMPARE(page->visitors().size(), 2);
    const ProfileVisitor& latest = page->visitors()[0];
    QCOMPARE(latest.id, second.userId());
    QCOMPARE(latest.visitCount, 2);
    QCOMPARE(latest.firstVisitAt->date(), QDate(2020, 1, 1));
    QCOMPARE(page->visitors()[1].visitCount, 1);
    QVERIFY(findByName(page, u"visitorsRefresh"_s));
    QVERIFY(findByText(page, u"عدد الزيارات: 2"_s));
    QVERIFY(findByText(page, u"آخر زيارة: الآن"_s));
    // The page's callback writes to this by reference, so it is declared before the page and
    // outlives it.
    QString opened;
    auto* again =
        new ProfileVisitorsPage(test::processRoot().profileManage(), owner.id,
                                {.openProfile = [&](QWidget*, const QString& id) { opened = id; }});
    w->layout()->addWidget(again);
    QVERIFY(waitFor([&] { return !again->isLoading(); }, 10000));
    test::click(findByName(again, u"visitorCard_"_s + first.userId()));
    QCOMPARE(opened, first.userId());

    // The page opened for someone else's id: their texts, no refresh, and nothing listed.
    auto* others = new ProfileVisitorsPage(test::processRoot().profileManage(), first.userId());
    w->layout()->addWidget(others);
    QVERIFY(waitFor([&] { return !others->isLoading(); }, 10000));
    QVERIFY(!others->isOwn());
    QVERIFY(findByText(others, u"زوار الملف الشخصي"_s));
    QVERIFY(!findByName(others, u"visitorsRefresh"_s));
    QVERIFY(findByText(others, u"لم يزر أحد هذا الملف الشخصي"_s));
    delete w;
}

void ProfileManageTest::profileScreenOpensTheSheet() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"viewer"_s);
    const auto target = makeUser(u"viewed"_s);
    signInAs(me);
    auto* w = window(500);
    // The page is opened by id with no name given. Its options come from the process root, so a
    // mute made here goes through the same services as in the other tests.
    auto* page = new ProfilePage(target.id, QString(), test::processProfileOptions(false));
    w->layout()->addWidget(page);
    QVERIFY(waitFor([&] { return !page->isLoading(); }, 15000));
    QWidget* sheet = openPageSheet(w, page, u"كتم المستخدم"_s);
    QVERIFY(sheet);
    // The sheet's toggle reaches the screen and the backend.
    test::click(findByText(sheet, u"كتم المستخدم"_s));
    QVERIFY(sawSnack(w, u"تم كتم هذا الحساب، لن تظهر منشوراته في الصفحة الرئيسية"_s));
    // The sheet works on the screen's state through callbacks, so a toggle in the sheet has to
    // show up in the page behind it while the sheet is still open.
    QVERIFY(page->isMuted());
    QVERIFY(waitFor([&] { return findByText(sheet, u"إلغاء كتم المستخدم"_s); }));
    closeSheet(sheet);
    delete w;

    // The own profile has no options sheet; its eye button opens the visitors page.
    auto* own = window(500);
    auto* mine = new ProfilePage(me.id, QString(), test::processProfileOptions(false));
    // The visitors page opens on a navigator, so this page is placed inside one; the first half of
    // the test needed none, because a sheet opens on the window.
    auto* navigator = new Navigator(mine);
    own->layout()->addWidget(navigator);
    QVERIFY(waitFor([&] { return !mine->isLoading() && findByName(mine, u"profileVisitors"_s); },
                    15000));
    QVERIFY(!findByName(mine, u"profileMore"_s));
    test::click(findByName(mine, u"profileVisitors"_s));
    QVERIFY(waitFor([&] { return own->findChild<ProfileVisitorsPage*>(); }));
    QVERIFY(own->findChild<ProfileVisitorsPage*>()->isOwn());
    delete own;
}

// On a root of the client, the profile's options sheet follows and then blocks a user: a follow
// button of another screen shows each change, and the blocked user's posts leave the feed and the
// moments tab (neither in front) at once, without a reload.
void ProfileManageTest::blockAndFollowReachEveryList() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto me = makeUser(u"graph-reader"_s);
    const auto target = makeUser(u"graph-author"_s);
    signInAs(me);
    const QJsonArray made = harness
                                .adminRest("POST", u"/rest/v1/posts"_s,
                                           QJsonObject{{u"user_id"_s, target.id},
                                                       {u"content"_s, u"لحظة ملونة"_s},
                                                       {u"bg_color"_s, u"#1E88E5"_s}})
                                .toArray();
    QVERIFY(!made.isEmpty());
    const QString postId = made.first()[u"id"_s].toString();
    const auto listed = [&postId](const QList<Post>& posts) {
        return std::any_of(posts.begin(), posts.end(),
                           [&postId](const Post& p) { return p.id == postId; });
    };

    // Every list, the button and the profile screen below are built on this one root, because a
    // change travels between them through its shared services. It is declared before the windows
    // and so is destroyed after them.
    const std::shared_ptr<AppServices> root = AppServices::forClient(service().client());
    std::unique_ptr<QWidget> lists{window(500)};
    auto* feed = new FeedContent(root->feed());
    auto* moments = new MomentsPage(root->moments());
    auto* button =
        new FollowButton(target.id, {}, FollowButton::Options{.follows = &root->follows()});
    lists->layout()->addWidget(feed);
    lists->layout()->addWidget(moments);
    lists->layout()->addWidget(button);
    // The post has to be in both lists before the block; otherwise its absence afterwards would
    // prove nothing.
    QVERIFY(waitFor([&] { return listed(feed->feed().posts()); }, 20000));
    QVERIFY(waitFor([&] { return listed(moments->posts()); }, 20000));
    // The button's loading has to be finished as well, so that the later change to `accepted`
    // comes from the sheet and not from the button's own first read.
    QVERIFY(waitFor([&] { return !button->isBusy() && button->status() == u"not_following"_s; }));
    // Another window comes to the front; the lists stay built, out of sight.
    lists->hide();

    std::unique_ptr<QWidget> profileWindow{window(500)};
    QWidget* page = ProfilePage::open(root->held(root->profileServices()), target.id);
    profileWindow->layout()->addWidget(page);
    QWidget* sheet = openPageSheet(profileWindow.get(), page, u"متابعة"_s);
    QVERIFY(sheet);
    test::click(findByText(sheet, u"متابعة"_s));
    // The button was never touched and its window is hidden, so only the shared follow state can
    // have changed it.
    QVERIFY2(waitFor([&] { return button->status() == u"accepted"_s; }),
             "the follow did not reach the other screen's button");

    QVERIFY(waitFor([&] { return findByText(sheet, u"حظر المستخدم"_s); }));
    test::click(findByText(sheet, u"حظر المستخدم"_s));
    QVERIFY(sawSnack(profileWindow.get(), u"تم حظر هذا الحساب بنجاح"_s));
    // Deliberately not wrapped in a wait: by the time the success message is seen, the posts
    // already have to be gone. The check that neither list is loading then shows that they were
    // taken out in place.
    QVERIFY2(!listed(feed->feed().posts()), "the blocked user's post stays in the feed");
    QVERIFY2(!listed(moments->posts()), "the blocked user's post stays in the moments tab");
    QVERIFY(!feed->isLoading() && !moments->isLoading());
    // The block ended the follow: the button says so too.
    QVERIFY(waitFor([&] { return button->status() == u"not_following"_s; }));
    closeSheet(sheet);
}

void ProfileManageTest::screensAsSeen_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("500 light") << 500 << false;
    QTest::newRow("500 dark") << 500 << true;
    QTest::newRow("1280 light") << 1280 << false;
    QTest::newRow("1280 dark") << 1280 << true;
}

void ProfileManageTest::screensAsSeen() {
    if (!hasBackend)
        QFAIL("no backend");
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                : AppTheme::getLightTheme(u"default"_s));
    // Joined with the screen's name this gives files such as `profile_visitors_500_dark`, so the
    // four rows do not overwrite each other's pictures.
    const QString suffix = QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
    const auto me = makeUser(u"screens"_s);
    const auto target = makeUser(u"shown"_s);
    {
        // The other user leaves one visit so that the visitors page has something to show. The
        // scope ends this client before the test signs in as the owner.
        SignedInClient visitor(harness, target);
        QVERIFY(visitor.ok());
        const supabase::RpcArguments visit{{u"p_profile_owner_id"_s, me.id}};
        QVERIFY(await(visitor->rpc(u"record_profile_visit"_s, visit).execute()).ok());
    }
    signInAs(me);
    QVERIFY(harness
                .adminRest(
                    "PATCH", u"/rest/v1/profiles?id=eq."_s + me.id,
                    QJsonObject{{u"bio"_s, u"مصممة ومطوّرة"_s},
                                {u"interests"_s, QJsonArray{u"قراءة"_s, u"سفر"_s}},
                                {u"languages"_s,
                                 QJsonArray{u"{\"name\":\"العربية\",\"level\":\"اللغة الأم\"}"_s}}})
                .isArray());

    auto* w = window(width);
    ScreenFlags flags;
    auto* sheet = openSheet(w, flags, target.id);
    // Being visible is not enough, since a sheet can be shown before it has its height; the second
    // wait then lets the slide finish before the picture is taken.
    QVERIFY(waitFor([&] { return sheet->isVisible() && sheet->height() > 100; }));
    QVERIFY(settledOnWindow(sheet, w));
    test::saveScreenshot(w, u"profile_options_sheet_"_s + suffix);
    closeSheet(sheet);

    auto* edit =
        new ProfileEditSheet(w, ProfileEditValues::fromRow(profileRow(me.id), true), manageHooks());
    BottomSheetOptions options;
    options.heightFraction = 0.9;
    showBottomSheet(w, edit, options);
    // The language card exists only because a language was stored for this user above, so waiting
    // for it means that the sheet is filled and not just open.
    QVERIFY(waitFor([&] { return edit->isVisible() && findByName(edit, u"languageCard"_s); }));
    QVERIFY(settledOnWindow(edit, w));
    test::saveScreenshot(w, u"profile_edit_sheet_"_s + suffix);
    closeSheet(edit);
    // Closing may take a moment. Waiting until no modal route is left keeps the closing sheet out
    // of the next pictures.
    QVERIFY(waitFor([&] { return !ModalRoute::topmost(w); }));

    auto* visitors = new ProfileVisitorsPage(test::processRoot().profileManage());
    w->layout()->addWidget(visitors);
    QVERIFY(waitFor([&] { return !visitors->isLoading(); }, 10000));
    QVERIFY(findByText(visitors, u"من زار ملفي الشخصي"_s));
    QCOMPARE(visitors->visitors().size(), 1);
    test::saveScreenshot(w, u"profile_visitors_"_s + suffix);
    // Both pages are added to the same layout, so the first has to go before the second comes or
    // they would share the window's height.
    delete visitors;

    auto* info = new ProfileInfoPage(test::processRoot().profileManage());
    w->layout()->addWidget(info);
    QVERIFY(waitFor([&] { return !info->isLoading(); }));
    test::saveScreenshot(w, u"profile_info_page_"_s + suffix);
    delete w;
    // The theme belongs to the application and not to the window, so it would otherwise stay dark
    // after this row.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

} // namespace halvio

// The `.moc` include that follows is required because a class with Q_OBJECT is defined in this
// source file and not in a header; without it the generated code for its slots would be missing at
// link time.
HALVIO_TEST_MAIN(halvio::ProfileManageTest)
#include "profile_manage_test.moc"
