// The profile card and what hangs off it. Without a backend: last-active texts, counts, bio
// links, the addresses that may open, the followers strip's order, interests, levels and the
// badges sheet, the about tab's privacy gates, the details card and the locked texts. Against
// the local backend: the card of one's own, another's, a blocked and a locked profile; the
// contact details another reader gets; links refused or opened after the full address was
// shown; the followers strip after a follow. Screenshots at 500 and 1280 px, light and dark.
#include "app/accounts/accounts_api.h"
#include "app/badges/local_awards_store.h"
#include "app/badges/user_level_system.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/number_format_util.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/offline/offline_settings.h"
#include "app/profiles/card/badges_sheet.h"
#include "app/profiles/card/bio_view.h"
#include "app/profiles/card/locked_profile_view.h"
#include "app/profiles/card/profile_about_tab.h"
#include "app/profiles/card/profile_card.h"
#include "app/profiles/card/profile_card_api.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/profile_details_card.h"
#include "app/profiles/card/profile_info_row.h"
#include "app/profiles/card/profile_link_opener.h"
#include "app/profiles/card/profile_section.h"
#include "app/profiles/card/recent_follower.h"
#include "app/profiles/card/recent_followers_strip.h"
#include "app/profiles/card/social_links.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_tabs.h"
#include "app/social_graph/follow_list_page.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/social_graph_api.h"
#include "app/social_graph/sound_service.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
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

// Runs its slots as Qt Test cases, with each _data slot feeding rows to the slot of the same name.
// The cases without a backend build widgets from hand-made ProfileViewState values. The backend
// cases create fresh users through the harness, sign one in to the process-wide accounts and read
// through the process root, so the signed-in account carries over from one case to the next. A
// case must therefore sign in whoever it needs before it reads anything. Link taps end in a
// recording opener installed once in initTestCase, and cleanup resets what it recorded after each
// case.
class ProfileCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first case. If a check in it fails, none of the cases
    // run.
    void initTestCase();
    // Qt Test calls this after each case, and after each row of a data-driven one, whether it
    // passed or failed.
    void cleanup();

    // Without a backend.
    void lastActiveTexts_data();
    void lastActiveTexts();
    void lastActiveSources_data();
    void lastActiveSources();
    void counts_data();
    void counts();
    void bioLinks_data();
    void bioLinks();
    void openableAddresses_data();
    void openableAddresses();
    void followersOrder();
    void interests_data();
    void interests();
    void levelsAndBadgesSheet();
    void aboutRowsFollowPrivacy_data();
    void aboutRowsFollowPrivacy();
    void sectionsAndRows();
    void detailsCard();
    void profileFieldsShowAsTyped();
    void lockedTexts_data();
    void lockedTexts();

    // Against the backend.
    void cardPerRelation_data();
    void cardPerRelation();
    void contactDetailsAsOthersSeeThem();
    void linksOpenOnlyAfterTheFullAddress();
    void followersStripAfterAFollow();
    void countTapsAndFollowsYou();

private:
    // Creates a backend user and, when profile is not empty, patches those columns into the user's
    // profiles row with admin rights. The patch result is not looked at here; callers check
    // valid() on the returned user only.
    BackendHarness::User makeUser(const QString& tag, const QJsonObject& profile = {});
    // Switches the process-wide account. Its checks return from this helper only: a failed sign-in
    // is recorded as a failure, but the calling case runs on.
    void signInAs(const BackendHarness::User& user);
    void setSettings(const QString& userId, const QJsonObject& settings);
    // A right-to-left window with a navigator whose root is `content`.
    QWidget* window(QWidget* content, int width, int height = 900);
    // The profile screen as the program builds it, loaded in a window of its own: its card and
    // about tab take their state from the page's own reads.
    std::unique_ptr<QWidget> openProfile(const QString& userId, ProfilePage*& page);
    // The row of the page's about tab (as built now) with that label; null when there is none.
    static ProfileInfoRow* shownRow(ProfilePage* page, const QString& label);
    // Makes the smallest state a card can be given: the row, an id taken from it ("u1" when it has
    // none), a fixed screen name and the ownership flag. The other fields keep their defaults, and
    // cases set them afterwards.
    ProfileViewState viewOf(const QJsonObject& profile, bool own = false);

    BackendHarness harness;
    // Set once in initTestCase. When false, the backend cases fail with QFAIL instead of being
    // skipped, so a run without a backend does not pass.
    bool hasBackend = false;
    // Addresses that reached the system opener, in order. Cases compare its size with 0 or 1,
    // which relies on cleanup emptying it.
    QList<QUrl> opened;
    // What the recording opener reports back: false plays a system that could not open the
    // address. The address is recorded in either case.
    bool openerAnswer = true;
};

void ProfileCardTest::initTestCase() {
    // Test mode moves the QStandardPaths locations to ones kept for tests, so it has to be
    // switched on before the stores below are first touched.
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    SoundService::instance().setSoundEnabled(false);
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    // Replaces the process-wide opener, so no browser starts during the run. The lambda holds a
    // bare this, which works because the test object lives for the whole run.
    ProfileLinkOpener::setSystemOpener([this](const QUrl& url) {
        opened.append(url);
        return openerAnswer;
    });
    // Stopping here when there is no backend still counts as a successful initTestCase, so the
    // cases that need none run as usual.
    hasBackend = harness.valid();
    if (!hasBackend)
        return;
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // The client has to be initialised before SupabaseService::instance() is used. A failure here
    // stops the whole run, including the cases that need no backend.
    QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
    SupabaseService::instance();
    // The profile page reads only while the backend answers its reachability probe.
    OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
}

// Puts the light theme back because cardPerRelation ends on the dark one, or stops on either one
// when a check fails midway. The signed-in account is left as it is.
void ProfileCardTest::cleanup() {
    opened.clear();
    openerAnswer = true;
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

BackendHarness::User ProfileCardTest::makeUser(const QString& tag, const QJsonObject& profile) {
    QJsonObject metadata;
    // The tag becomes part of the display name, so users of different roles can be told apart in a
    // screenshot.
    metadata.insert(u"name"_s, QString(u"مستخدم "_s + tag));
    auto user = harness.createUser(tag, metadata);
    if (user.valid() && !profile.isEmpty())
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + user.id, profile);
    return user;
}

void ProfileCardTest::signInAs(const BackendHarness::User& user) {
    const auto out = await(halvio::test::processAccounts().signIn(user.email, user.password));
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    // The sign-in goes through the process accounts while other code asks SupabaseService who is
    // signed in; this checks that both now agree on the same user.
    QCOMPARE(SupabaseService::instance().getCurrentUserId().value_or(QString()), user.id);
}

// Writes the row as an upsert keyed on user_id, so it works whether or not the row exists, and
// columns that are not named keep their value. For example, setting show_email to true and later
// only profile_locked leaves show_email true.
void ProfileCardTest::setSettings(const QString& userId, const QJsonObject& settings) {
    QJsonObject row = settings;
    row.insert(u"user_id"_s, userId);
    const auto out = harness.admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s, row,
                                   {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
    // return=minimal leaves the reply without a body, so the HTTP status is what tells whether the
    // row was written.
    QVERIFY2(out.ok() && out.value->status < 300, qPrintable(out.describe()));
}

// The navigator is a child of the returned window and fills it, so pages and questions opened from
// content can be looked up under that window. The window has no parent; callers that are done with
// it delete it.
QWidget* ProfileCardTest::window(QWidget* content, int width, int height) {
    auto* w = new QWidget;
    w->setLayoutDirection(Qt::RightToLeft);
    auto* nav = new Navigator(content, w);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(nav);
    w->resize(width, height);
    w->show();
    return w;
}

// Hands back the window and, through page, a bare pointer to the profile page inside it. That
// pointer is usable only while the window lives, so callers keep both in one scope.
std::unique_ptr<QWidget> ProfileCardTest::openProfile(const QString& userId, ProfilePage*& page) {
    auto w = std::make_unique<QWidget>();
    w->setLayoutDirection(Qt::RightToLeft);
    test::processRoot().attachTo(w.get());
    auto* l = new QVBoxLayout(w.get());
    l->setContentsMargins(0, 0, 0, 0);
    page = new ProfilePage(userId, u"مالك"_s, test::processProfileOptions(false));
    l->addWidget(new Navigator(page));
    w->resize(900, 900);
    w->show();
    ProfilePage* shown = page;
    // A load that does not finish within 30 seconds only prints a warning. The page is returned
    // anyway, and it is the caller's own waits that then fail.
    if (!waitFor([shown] { return shown->completedLoads() > 0; }, 30000))
        qWarning() << "profile did not load";
    return w;
}

ProfileInfoRow* ProfileCardTest::shownRow(ProfilePage* page, const QString& label) {
    // The tabs may not exist yet while the page loads. Answering null in that case lets callers
    // poll this function from waitFor without checking the page first.
    QWidget* about = page->tabs() ? page->tabs()->tabContent(ProfileTabs::About) : nullptr;
    return about ? about->findChild<ProfileInfoRow*>(u"infoRow_"_s + label) : nullptr;
}

ProfileViewState ProfileCardTest::viewOf(const QJsonObject& profile, bool own) {
    ProfileViewState s;
    s.userId = profile.value(u"id"_s).toString(u"u1"_s);
    s.userName = u"زائر"_s;
    s.profile = profile;
    s.isOwnProfile = own;
    return s;
}

// ---- Without a backend ----

void ProfileCardTest::lastActiveTexts_data() {
    QTest::addColumn<qint64>("secondsAgo");
    QTest::addColumn<QString>("text");
    // Whole units are counted and the rest is dropped: 45 seconds are 0 full minutes, so the text
    // says zero minutes and not "now".
    QTest::newRow("45 seconds") << qint64(45) << u"نشط منذ ٠ دقائق"_s;
    QTest::newRow("one minute") << qint64(60) << u"نشط منذ ١ دقيقة"_s;
    QTest::newRow("two hours") << qint64(7200) << u"نشط منذ ٢ ساعات"_s;
    QTest::newRow("one day") << qint64(86400 + 5) << u"نشط منذ ١ يوم"_s;
    // A negative age puts the time ten minutes ahead of now, as a clock that runs ahead would. It
    // reads as online instead of giving a negative duration.
    QTest::newRow("future") << qint64(-600) << u"متصل الآن"_s;
    // From seven days on the text names a date, which changes with the day of the run, so the row
    // holds only the fixed beginning.
    QTest::newRow("eight days") << qint64(8 * 86400) << u"نشط آخر مرة في "_s;
}

void ProfileCardTest::lastActiveTexts() {
    QFETCH(qint64, secondsAgo);
    QFETCH(QString, text);
    // One reading of the clock serves both arguments, so no time passes between them and 60
    // seconds stay exactly one minute. The activity time goes in as UTC and now as local time,
    // which also shows that the zones are reconciled.
    const QDateTime now = QDateTime::currentDateTime();
    const QString got = ProfileCardText::formatLastActive(now.addSecs(-secondsAgo).toUTC(), now);
    if (secondsAgo >= 7 * 86400) {
        QVERIFY2(got.startsWith(text), qPrintable(got));
        // The date must be written without any ASCII digit, and its year must appear in Eastern
        // Arabic digits. The year is taken from the local date, not the UTC one.
        QVERIFY2(!got.contains(QRegularExpression(u"[0-9]"_s)), qPrintable(got));
        QVERIFY(got.contains(NumberFormatUtil::toEasternArabicDigits(
            QString::number(now.addSecs(-secondsAgo).date().year()))));
    } else {
        QCOMPARE(got, text);
    }
}

void ProfileCardTest::lastActiveSources_data() {
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<qint64>("expectedMs"); // -1: none
    // Current times in milliseconds fit exactly into a JSON double, so the integer row loses
    // nothing. The text form is written with milliseconds so that it comes back to the same
    // number.
    const qint64 ms = 1700000000000;
    const QString iso = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    QTest::newRow("integer ms later key") << QJsonObject{{u"last_seen_at"_s, double(ms)}} << ms;
    // An empty text under an earlier key must not end the search: the later key last_online_at
    // still supplies the time.
    QTest::newRow("empty text skipped")
        << QJsonObject{{u"last_active_at"_s, u""_s}, {u"last_online_at"_s, iso}} << ms;
    // Neither a word that is no date nor a boolean counts as a time. With both keys unusable the
    // result is empty, not the epoch.
    QTest::newRow("unparsable then none")
        << QJsonObject{{u"last_active_at"_s, u"soon"_s}, {u"last_seen"_s, true}} << qint64(-1);
    QTest::newRow("no keys") << QJsonObject{{u"name"_s, u"x"_s}} << qint64(-1);
}

void ProfileCardTest::lastActiveSources() {
    QFETCH(QJsonObject, row);
    QFETCH(qint64, expectedMs);
    const auto t = ProfileCardText::lastActiveFromProfile(row);
    // Presence is compared before the value, so a row expecting -1 passes only when no time at all
    // came back.
    QCOMPARE(t.has_value(), expectedMs >= 0);
    if (t)
        QCOMPARE(t->toMSecsSinceEpoch(), expectedMs);
    QVERIFY(!ProfileCardText::lastActiveFromProfile(std::nullopt));
}

void ProfileCardTest::counts_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("strip");
    // The comma is read as a thousands separator, so the text "1,500" and the number 1500 on the
    // next row must give the same result in both places.
    QTest::newRow("comma text") << QJsonValue(u"1,500"_s) << NumberFormatUtil::prettyCount(1500)
                                << NumberFormatUtil::prettyCount(1500);
    QTest::newRow("number") << QJsonValue(1500) << NumberFormatUtil::prettyCount(1500)
                            << NumberFormatUtil::prettyCount(1500);
    // Here the two forms part: the card keeps the surrounding word and only converts the digits,
    // while the strip keeps the digits alone.
    QTest::newRow("words and digits") << QJsonValue(u"نحو 12"_s) << u"نحو ١٢"_s << u"١٢"_s;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << u""_s << u"-"_s;
    // The card shows the word NULL as it stands, but the strip treats it like an absent value and
    // puts a dash.
    QTest::newRow("null text") << QJsonValue(u"NULL"_s) << u"NULL"_s << u"-"_s;
}

void ProfileCardTest::counts() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, card);
    QFETCH(QString, strip);
    QCOMPARE(ProfileCardText::cardCount(value), card);
    QCOMPARE(ProfileCardText::stripCount(value), strip);
    // The expected texts above come from prettyCount itself, so they would match whatever it
    // returned. This line ties it down: 1500 has to come out shortened to thousands.
    QVERIFY(NumberFormatUtil::prettyCount(1500).endsWith(u" ألف"_s));
}

void ProfileCardTest::bioLinks_data() {
    QTest::addColumn<QString>("bio");
    // The two lists run in parallel, so pieces[i] belongs to addresses[i]. Plain pieces keep their
    // spaces, which means that joining the pieces gives the bio back unchanged.
    QTest::addColumn<QStringList>("pieces");    // text of each piece
    QTest::addColumn<QStringList>("addresses"); // address of each piece ("" plain)
    QTest::newRow("bare domain between words")
        << u"زوروا shop.example.com/offers اليوم"_s
        << QStringList{u"زوروا "_s, u"shop.example.com/offers"_s, u" اليوم"_s}
        << QStringList{u""_s, u"https://shop.example.com/offers"_s, u""_s};
    QTest::newRow("scheme kept any case")
        << u"HTTP://a.org:8080/x"_s << QStringList{u"HTTP://a.org:8080/x"_s}
        << QStringList{u"HTTP://a.org:8080/x"_s};
    QTest::newRow("no link") << u"مرحبا بكم"_s << QStringList{u"مرحبا بكم"_s} << QStringList{u""_s};
}

void ProfileCardTest::bioLinks() {
    QFETCH(QString, bio);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, addresses);
    QStringList texts, links;
    for (const auto& s : ProfileCardText::bioSegments(bio)) {
        texts.append(s.text);
        links.append(s.address);
    }
    QCOMPARE(texts, pieces);
    QCOMPARE(links, addresses);
}

void ProfileCardTest::openableAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("opens"); // "" refused
    // Surrounding spaces are trimmed, and an address without a scheme gets https. A given http is
    // kept, as the next row shows, and not raised to https.
    QTest::newRow("bare") << u"  example.com/a "_s << u"https://example.com/a"_s;
    QTest::newRow("http kept") << u"http://example.org"_s << u"http://example.org"_s;
    QTest::newRow("script") << u"javascript:alert(1)"_s << u""_s;
    QTest::newRow("file") << u"file:///etc/passwd"_s << u""_s;
    QTest::newRow("ftp") << u"ftp://example.com"_s << u""_s;
    QTest::newRow("mail") << u"mailto:a@example.com"_s << u""_s;
    // Comparing only the first four letters with "http" would let this through; the whole scheme
    // has to match.
    QTest::newRow("custom http-like scheme") << u"httpx://example.com"_s << u""_s;
    // By the general URL grammar "example.com" before the colon could be a scheme, since dots are
    // allowed there. The port row makes sure such text is read as a host and still gets https.
    QTest::newRow("host and port") << u"example.com:8080/x"_s << u"https://example.com:8080/x"_s;
    QTest::newRow("empty") << u"   "_s << u""_s;
}

void ProfileCardTest::openableAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, opens);
    const QUrl url = ProfileCardText::openableUrl(address);
    // A refused address comes back as an invalid QUrl. It is mapped to an empty string so that one
    // column can hold both outcomes.
    QCOMPARE(url.isValid() ? url.toString() : QString(), opens);
}

// Builds twelve followers with pictures, all 30 days old, then makes f7, f9 and f10 recent to
// probe the age limit. The expected order is new followers first, then the rest, each group in the
// order given.
void ProfileCardTest::followersOrder() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<FollowPerson> people;
    for (int i = 0; i < 12; ++i) {
        FollowPerson p;
        p.id = u"f%1"_s.arg(i);
        p.avatarUrl = u"https://img.example/%1.png"_s.arg(i);
        p.createdAt = now.addDays(-30).toString(Qt::ISODate);
        people.append(p);
    }
    // Three days and 23 hours is one hour inside the four-day limit, so f7 counts as new.
    people[7].createdAt = now.addSecs(-(3 * 86400 + 23 * 3600)).toString(Qt::ISODate);
    people[9].createdAt = now.addSecs(-60).toString(Qt::ISODate);
    people[10].createdAt = now.addDays(-4).toString(Qt::ISODate); // exactly four days: not new
    FollowPerson blank;
    blank.id = u"nopic"_s;
    // The word "null" stands where an address should be and must count as no picture. This person
    // is the newest and first in the list, so only the missing picture can keep them out.
    blank.avatarUrl = u"null"_s;
    blank.createdAt = now.toString(Qt::ISODate);
    people.prepend(blank);
    const auto entries = RecentFollower::fromPeople(people, now);
    // Thirteen people go in, one drops out for having no picture, and the remaining twelve are cut
    // to nine.
    QCOMPARE(entries.size(), 9);
    // f7 comes before f9 although f9 followed much later: the new ones are moved to the front but
    // are not sorted by date among themselves.
    QCOMPARE(entries[0].userId, u"f7"_s);
    QCOMPARE(entries[1].userId, u"f9"_s);
    QVERIFY(entries[0].isNew && entries[1].isNew && !entries[2].isNew);
    QCOMPARE(entries[2].userId, u"f0"_s);
    for (const auto& e : entries)
        QVERIFY(e.userId != u"nopic"_s);
    // The prepended person moved everyone up by one, so people[11] is f10, the one at four days.
    // It was cut from the nine entries above and is therefore checked by itself.
    QVERIFY(!RecentFollower::fromPeople({people[11]}, now).first().isNew);
}

void ProfileCardTest::interests_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("chips");
    // This is the text form of a database array: braces around the items, commas between them and
    // quotes around an item with a space. Quotes and outer spaces must not reach the chips.
    QTest::newRow("braced with quotes") << QJsonValue(u"{\"كرة القدم\", قراءة}"_s) << true
                                        << QStringList{u"كرة القدم"_s, u"قراءة"_s};
    // shown says whether a value comes back at all, chips what is in it. Empty braces and plain
    // text give a present but empty list, while an empty JSON list gives none.
    QTest::newRow("empty braces") << QJsonValue(u"{}"_s) << true << QStringList{};
    QTest::newRow("plain text") << QJsonValue(u"سفر"_s) << true << QStringList{};
    QTest::newRow("list") << QJsonValue(QJsonArray{u"أ"_s, u"ب"_s}) << true
                          << QStringList{u"أ"_s, u"ب"_s};
    QTest::newRow("empty list") << QJsonValue(QJsonArray{}) << false << QStringList{};
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false << QStringList{};
}

void ProfileCardTest::interests() {
    QFETCH(QJsonValue, value);
    QFETCH(bool, shown);
    QFETCH(QStringList, chips);
    const auto got = ProfileCardText::interestsOf(value);
    QCOMPARE(got.has_value(), shown);
    if (got)
        QCOMPARE(*got, chips);
}

void ProfileCardTest::levelsAndBadgesSheet() {
    QCOMPARE(UserLevelSystem::calculateUserLevel(0, 0, 0), UserLevel::Newbie);
    // One missing post is enough to hold the level back: 10, 4, 100 stays Newbie, while further
    // down 10 followers, 5 posts and 100 views make Beginner.
    QCOMPARE(UserLevelSystem::calculateUserLevel(10, 4, 100), UserLevel::Newbie);
    QCOMPARE(UserLevelSystem::calculateUserLevel(5000, 30, 200000), UserLevel::Intermediate);
    QCOMPARE(UserLevelSystem::calculateUserLevel(999999, 1000, 10000000), UserLevel::Celebrity);
    // A negative count falls to the lowest level instead of failing.
    QCOMPARE(UserLevelSystem::calculateUserLevel(-1, 0, 0), UserLevel::Newbie);
    QCOMPARE(BadgesSheet::levelTitle(UserLevel::Intermediate), u"المستوى 3 - متوسط"_s);

    // Before the profile loaded: no stats, no posts, followers from the row (none: 0).
    ProfileViewState empty;
    empty.userId = u"u-empty"_s;
    QCOMPARE(BadgesSheet::levelOf(empty), UserLevel::Newbie);
    // The row and the screen carry different ids on purpose, so that the check on resolvedUserId
    // below shows which one wins: the row's.
    ProfileViewState loaded = viewOf({{u"id"_s, u"row-id"_s}, {u"followers_count"_s, 10}});
    loaded.userId = u"screen-id"_s;
    loaded.postsCount = 5;
    loaded.postsViews = 100;
    QCOMPARE(BadgesSheet::levelOf(loaded), UserLevel::Beginner);
    // The stats now override the row and the page for followers (10 to 100) and posts (5 to 25).
    // They hold no views, so those stay at 100, and the level remains Beginner.
    loaded.stats = QJsonObject{{u"followers"_s, 100}, {u"posts"_s, 25}}; // views from the posts
    QCOMPARE(BadgesSheet::countsOf(loaded).views, 100);
    QCOMPARE(BadgesSheet::levelOf(loaded), UserLevel::Beginner);
    QCOMPARE(BadgesSheet::resolvedUserId(loaded), u"row-id"_s);

    // Folds each medal button into one string, its text plus a marker when the icon is empty, so a
    // single list comparison covers names, order and pictures. Buttons whose name lacks the medal_
    // prefix are left out.
    const auto tilesOf = [](const BadgesSheet& sheet) {
        QStringList names;
        for (const auto* b : sheet.findChildren<QToolButton*>())
            if (b->objectName().startsWith(u"medal_"_s))
                names.append(b->text() + (b->icon().isNull() ? u"|no picture"_s : u""_s));
        return names;
    };
    const BadgesSheet none(loaded, {});
    QVERIFY(!none.findChild<QLabel*>(u"medalsHeading"_s));
    QVERIFY(none.findChild<QPushButton*>(u"badgesClose"_s));
    // The founder key brings up the medals heading but gets no tile of its own, so a heading above
    // an empty list is expected here.
    const BadgesSheet founderOnly(loaded, {u"founder"_s});
    QVERIFY(founderOnly.findChild<QLabel*>(u"medalsHeading"_s));
    QVERIFY(tilesOf(founderOnly).isEmpty());
    // A key without a known medal is not dropped: its tile shows the key itself and no picture.
    const BadgesSheet mixed(loaded, {u"gold"_s, u"founder"_s, u"mystery"_s});
    QCOMPARE(tilesOf(mixed), (QStringList{u"الميدالية الذهبية"_s, u"mystery|no picture"_s}));

    // The stored list mixes a word, a zero, a repeated entry and other numbers. Only one key may
    // come out of the six entries, without a duplicate.
    PreferenceStore::instance().setStringList(u"local_user_medals_u-medals"_s,
                                              {u"3"_s, u"x"_s, u"0"_s, u"8"_s, u"42"_s, u"3"_s});
    // The founder medal is never taken from the device: only the backend grants it.
    QCOMPARE(LocalAwardsStore::grantedMedalKeys(u"u-medals"_s), (QStringList{u"bronze"_s}));
}

void ProfileCardTest::aboutRowsFollowPrivacy_data() {
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("shown"); // the three privacy flags together
    QTest::addColumn<bool>("privateRows");
    QTest::newRow("another, all hidden") << false << false << false;
    QTest::newRow("another, all shown") << false << true << true;
    // The flags limit what other people see. On one's own profile the private rows show even with
    // all three off.
    QTest::newRow("own, flags off") << true << false << true;
}

void ProfileCardTest::aboutRowsFollowPrivacy() {
    QFETCH(bool, own);
    QFETCH(bool, shown);
    QFETCH(bool, privateRows);
    // The row has no gender, a marital status the page has no word for and a join time with an
    // offset. Each of them tests a different fallback below.
    ProfileViewState s = viewOf({{u"id"_s, u"about-1"_s},
                                 {u"phone"_s, u"+966500000000"_s},
                                 {u"email"_s, u"a@example.com"_s},
                                 {u"birth_date"_s, u"1990-04-05"_s},
                                 {u"marital_status"_s, u"widowed"_s},
                                 {u"created_at"_s, u"2024-02-03T10:11:12.123+03:00"_s}},
                                own);
    s.showPhoneNumber = s.showEmail = s.showBirthDate = shown;
    ProfileAboutTab tab;
    tab.setState(s);
    // The check is on whether the row exists, not on whether it is visible: a hidden phone number,
    // email or birth date is not built into the tab at all.
    for (const QString& label : {u"رقم الهاتف"_s, u"البريد الإلكتروني"_s, u"تاريخ الميلاد"_s})
        QCOMPARE(bool(tab.findChild<ProfileInfoRow*>(u"infoRow_"_s + label)), privateRows);
    const auto rowOf = [&tab](const QString& label) {
        return tab.findChild<ProfileInfoRow*>(u"infoRow_"_s + label);
    };
    QVERIFY(rowOf(u"الجنس"_s));
    QCOMPARE(rowOf(u"الجنس"_s)->value(), u"غير محدد"_s);
    QVERIFY(rowOf(u"تاريخ الانضمام"_s));
    // Only the date part of the timestamp is shown, in its stored form and with ASCII digits.
    QCOMPARE(rowOf(u"تاريخ الانضمام"_s)->value(), u"2024-02-03"_s);
    QVERIFY(rowOf(u"الحالة الاجتماعية"_s));
    // The tab itself is never shown, so isVisible() would be false for each row. isVisibleTo()
    // asks whether the row would appear if the tab did, which separates this hidden row from the
    // gender row.
    QVERIFY(!rowOf(u"الحالة الاجتماعية"_s)->isVisibleTo(&tab));
    QVERIFY(rowOf(u"الجنس"_s)->isVisibleTo(&tab));

    ProfileDetailsCard card;
    card.setState(s);
    // The details card gets the same state and must apply the same gate to the birth date, though
    // it writes the date with slashes instead of dashes.
    QCOMPARE(bool(card.findChild<QLabel*>(u"detailsLine_birth"_s)), privateRows);
    if (privateRows)
        QCOMPARE(card.findChild<QLabel*>(u"detailsLine_birth"_s)->text(), u"1990/04/05"_s);
    // Outside the three words: the heart line shows with no text.
    QVERIFY(card.findChild<QLabel*>(u"detailsLine_marital"_s));
    QCOMPARE(card.findChild<QLabel*>(u"detailsLine_marital"_s)->text(), QString());
}

void ProfileCardTest::sectionsAndRows() {
    QWidget holder;
    auto* emptyRows = new ProfileSection(
        u"أ"_s, u"badge"_s, {new ProfileInfoRow(u"x"_s, u""_s, u"badge"_s)}, true, &holder);
    // A row with an empty value still counts as content, so the section stays. Only a section made
    // of nothing but empty boxes, as the next one is, folds away.
    QVERIFY(emptyRows->isVisibleTo(&holder));
    QCOMPARE(emptyRows->rows().size(), 1);
    auto* onlyBoxes =
        new ProfileSection(u"ب"_s, u"badge"_s,
                           {ProfileSection::emptyBox(), ProfileSection::emptyBox()}, true, &holder);
    QVERIFY(!onlyBoxes->isVisibleTo(&holder));
    // Being hidden is not enough: the height has to be zero too.
    QCOMPARE(onlyBoxes->height(), 0);

    // The about tab without a row still has its gender row; the social section needs a chip.
    ProfileAboutTab bare;
    QCOMPARE(bare.findChild<ProfileInfoRow*>(u"infoRow_الجنس"_s)->value(), u"غير محدد"_s);
    // The social section is built and then hidden, while the interests section is not built at
    // all. That is why the first is checked for visibility and the second for existence.
    QVERIFY(bare.findChild<ProfileSection*>(u"section_التواصل الاجتماعي"_s));
    QVERIFY(!bare.findChild<ProfileSection*>(u"section_التواصل الاجتماعي"_s)->isVisibleTo(&bare));
    QVERIFY(!bare.findChild<ProfileSection*>(u"section_الاهتمامات"_s));

    // A copyable row copies itself on tap; a link row opens and copies only through its button.
    auto* root = new QWidget;
    auto* copyRow = new ProfileInfoRow(u"معرف"_s, u"id-123"_s, u"fingerprint"_s, false, true);
    // The last two arguments are the link and the copy flags. With both set, a tap on the value
    // asks about opening, and copying is left to the separate button.
    auto* linkRow = new ProfileInfoRow(u"الموقع"_s, u"example.net"_s, u"language"_s, true, true);
    auto* l = new QVBoxLayout(root);
    l->addWidget(copyRow);
    l->addWidget(linkRow);
    QWidget* w = window(root, 500, 400);
    QGuiApplication::clipboard()->clear();
    test::click(copyRow);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"id-123"_s);
    // The clipboard is emptied again so that the later check would notice if the tap on the link
    // row had copied something.
    QGuiApplication::clipboard()->clear();
    test::click(linkRow->valueLabel());
    auto* open = findByName<QAbstractButton>(w, u"profileLinkOpen"_s);
    QVERIFY(waitFor([&] { return (open = findByName<QAbstractButton>(w, u"profileLinkOpen"_s)); }));
    test::click(open);
    QVERIFY(waitFor([&] { return opened.size() == 1; }));
    // The opened address has https added, while the copy button below puts the text on the
    // clipboard as it is displayed.
    QCOMPARE(opened.first(), QUrl(u"https://example.net"_s));
    QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
    test::click(linkRow->copyButton());
    QCOMPARE(QGuiApplication::clipboard()->text(), u"example.net"_s);
    delete w;
}

void ProfileCardTest::detailsCard() {
    ProfileDetailsCard none;
    none.setState(ProfileViewState{});
    // Without a profile the card must not build any labels, not even empty ones.
    QVERIFY(none.findChildren<QLabel*>().isEmpty());

    ProfileDetailsCard cityOnly;
    cityOnly.setState(viewOf({{u"city"_s, u"جدة"_s}, {u"tiktok_url"_s, u"tiktok.com/@x"_s}}));
    QCOMPARE(cityOnly.lineTexts(), QStringList{u"جدة"_s});
    // The details card offers buttons for some of the social columns only. The SocialLinks check
    // below gives the same tiktok_url a chip, so the address itself is usable and the difference
    // lies in the card.
    QVERIFY(!cityOnly.findChild<QToolButton*>(u"detailsSocial_tiktok_url"_s));
    QVERIFY(!cityOnly.findChild<QPushButton*>(u"detailsEdit"_s));
    const SocialLinks tiktokChip(*viewOf({{u"tiktok_url"_s, u"tiktok.com/@x"_s}}).profile);
    QCOMPARE(tiktokChip.chips().size(), 1);

    ProfileDetailsCard both;
    both.setState(viewOf({{u"country"_s, u"السعودية"_s},
                          {u"city"_s, u"جدة"_s},
                          {u"work"_s, u"مهندس"_s},
                          {u"profile_category"_s, u"تقنية"_s},
                          {u"facebook_url"_s, u"https://facebook.com/x"_s},
                          {u"pinterest_url"_s, u"https://pinterest.com/x"_s}},
                         true));
    // Country and city share one line, joined by an Arabic comma, and the category comes first
    // whatever the order of the keys in the row.
    QCOMPARE(both.lineTexts(), (QStringList{u"تقنية"_s, u"السعودية، جدة"_s, u"مهندس"_s}));
    QVERIFY(both.findChild<QToolButton*>(u"detailsSocial_facebook_url"_s));
    QVERIFY(!both.findChild<QToolButton*>(u"detailsSocial_pinterest_url"_s));
    QVERIFY(both.findChild<QPushButton*>(u"detailsEdit"_s));

    // Built before it is placed, as a list row is: no window of its own; shown where it is
    // placed, and hidden there while it has no profile.
    QVERIFY(!both.isVisible());
    // A widget without a parent becomes a top-level window as soon as it is shown. setState()
    // therefore must not show the card itself before a layout has taken it in.
    QVERIFY(!both.windowHandle());
    QWidget holder;
    auto* column = new QVBoxLayout(&holder);
    auto* placed = new ProfileDetailsCard;
    placed->setState(viewOf({{u"city"_s, u"جدة"_s}}));
    QVERIFY(!placed->windowHandle());
    column->addWidget(placed);
    holder.show();
    QVERIFY(placed->isVisible());
    // Taking the profile away hides the placed card, and the next state with one has to bring it
    // back without it being placed again.
    placed->setState(ProfileViewState{});
    QVERIFY(!placed->isVisible());
    placed->setState(viewOf({{u"city"_s, u"الرياض"_s}}));
    QVERIFY(placed->isVisible());
}

// Another user's name, handle, place and work are shown as the characters they typed: markup in
// them neither restyles the card nor loads a file from the reader's disk.
void ProfileCardTest::profileFieldsShowAsTyped() {
    // The picture first: a long name is elided at its end.
    const QString markup =
        u"<img src='file:///etc/hostname'><b style='font-size:90px'>حالفيو</b>"_s;
    const ProfileViewState s = viewOf({{u"id"_s, u"markup-1"_s},
                                       {u"name"_s, markup},
                                       {u"username"_s, markup},
                                       {u"city"_s, markup},
                                       {u"work"_s, markup},
                                       {u"profile_category"_s, markup}});
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    auto* card = new ProfileCard(test::processCardOptions());
    card->setState(s);
    l->addWidget(card);
    auto* details = new ProfileDetailsCard;
    details->setState(s);
    l->addWidget(details);
    QWidget* w = window(page, 500);
    int shown = 0;
    // A QLabel left at its default text format guesses whether its text is markup. text() returns
    // the raw characters either way, so the format is what has to be checked on each label that
    // holds the markup.
    for (const QLabel* label : w->findChildren<QLabel*>()) {
        if (!label->text().contains(u"<img"_s))
            continue;
        ++shown;
        QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
    // Guards the loop above, which would also pass if no label carried the markup, for instance
    // after the fields stopped being shown.
    QVERIFY2(shown >= 4, qPrintable(QString::number(shown)));
}

void ProfileCardTest::lockedTexts_data() {
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("body");
    QTest::newRow("row handle")
        << u"sara_k"_s << u"سارة"_s
        << u"قام @sara_k بقفل ملفه الشخصي. لن تتمكن من رؤية منشوراته أو محتوى ملفه الشخصي."_s;
    // With no handle in the row, the screen's name takes its place after the @ sign. Only when
    // both are empty does the sentence that names nobody appear.
    QTest::newRow("screen name")
        << u""_s << u"سارة"_s
        << u"قام @سارة بقفل ملفه الشخصي. لن تتمكن من رؤية منشوراته أو محتوى ملفه الشخصي."_s;
    QTest::newRow("no name")
        << u""_s << u""_s
        << u"هذا المستخدم قام بقفل ملفه الشخصي. لن تتمكن من رؤية المنشورات أو المحتوى."_s;
}

void ProfileCardTest::lockedTexts() {
    QFETCH(QString, username);
    QFETCH(QString, userName);
    QFETCH(QString, body);
    // An empty username gives an empty row, not a missing one, so the insert into s.profile at the
    // end has an object to write to.
    ProfileViewState s =
        viewOf(username.isEmpty() ? QJsonObject{} : QJsonObject{{u"username"_s, username}});
    s.userName = userName;
    s.profileLocked = true;
    QCOMPARE(LockedProfileView(s).bodyText(), body);
    // The count: the row's integer, else the stats', else 0, in ASCII digits.
    QCOMPARE(ProfileCardText::lockedFollowers(s), 0);
    s.stats = QJsonObject{{u"followers"_s, 1234}};
    QCOMPARE(ProfileCardText::lockedFollowers(s), 1234);
    s.profile->insert(u"followers_count"_s, 7);
    QCOMPARE(ProfileCardText::lockedFollowers(s), 7);
}

// ---- Against the backend ----

void ProfileCardTest::cardPerRelation_data() {
    QTest::addColumn<QString>("relation");
    QTest::newRow("own") << u"own"_s;
    QTest::newRow("other") << u"other"_s;
    QTest::newRow("blocked") << u"blocked"_s;
    QTest::newRow("locked") << u"locked"_s;
}

void ProfileCardTest::cardPerRelation() {
    if (!hasBackend)
        QFAIL("no backend");
    QFETCH(QString, relation);
    // The random part of the handle keeps it from clashing with handles of other rows or earlier
    // runs. The last activity lies exactly two hours back; since whole hours are counted, the
    // expected text holds until it is three hours old.
    const QJsonObject details{
        {u"bio"_s, u"أهلاً بكم، متجري على shop.example.com/offers وهنا المزيد"_s},
        {u"username"_s, QString(u"card_"_s + relation + u"_"_s +
                                QUuid::createUuid().toString(QUuid::Id128).left(8))},
        {u"is_verified"_s, true},
        {u"city"_s, u"الرياض"_s},
        {u"last_active_at"_s,
         QDateTime::currentDateTimeUtc().addSecs(-7200).toString(Qt::ISODateWithMs)},
    };
    const auto viewer = makeUser(u"card-viewer"_s);
    const auto owner = relation == u"own" ? viewer : makeUser(u"card-owner"_s, details);
    QVERIFY(viewer.valid() && owner.valid());
    // For "own" the viewer was made without these details, so they are patched in afterwards. The
    // other relations got them when the owner was created.
    if (relation == u"own")
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + owner.id, details);
    if (relation == u"locked")
        setSettings(owner.id, {{u"profile_locked"_s, true}});
    signInAs(viewer);
    // Blocking is done by the signed-in viewer, so it has to come after signInAs and before the
    // state is read.
    if (relation == u"blocked")
        QVERIFY(await(test::processRoot().socialGraph().blockUser(owner.id)).ok());

    // The state is read once and reused for both themes and both widths, so the four cards of a
    // relation differ only in how they look.
    const auto state = await(test::processRoot().profileCard().loadViewState(owner.id, u"مالك"_s),
                             std::chrono::seconds(20));
    QVERIFY(state.ok());
    const ProfileViewState s = *state.value;
    QCOMPARE(s.isOwnProfile, relation == u"own");
    QCOMPARE(s.lockedForViewer(), relation == u"locked");

    for (const bool dark : {false, true}) {
        // The theme is applied before the card is built, so that the card is created under the
        // theme it is pictured in.
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
        for (const int width : {500, 1280}) {
            auto* card = new ProfileCard(test::processCardOptions());
            card->setState(s);
            auto* page = new QWidget;
            auto* l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(card);
            if (s.lockedForViewer())
                l->addWidget(new LockedProfileView(s));
            l->addStretch(1);
            QWidget* w = window(page, width, 700);
            if (relation == u"locked") {
                QVERIFY(findByName(w, u"lockedProfileCard"_s));
                QVERIFY(!findByName(w, u"profileButtons"_s));
                QVERIFY(!findByName(w, u"profileBio"_s));
            } else if (relation == u"blocked") {
                // The backend hides a blocked pair's row: nothing of the owner is shown.
                QVERIFY(!s.profile);
                // Message and follow are missing because a blocked pair can do neither; the three
                // general buttons remain even without a row.
                QCOMPARE(card->buttonLabels(),
                         (QStringList{u"الإحصائيات"_s, u"الجوائز"_s, u"المستويات"_s}));
            } else {
                QStringList expected{u"الإحصائيات"_s, u"الجوائز"_s, u"المستويات"_s};
                if (relation == u"other")
                    expected << u"رسالة"_s << u"follow"_s;
                QCOMPARE(card->buttonLabels(), expected);
                QVERIFY(findByName(w, u"verifiedBadge"_s));
                QCOMPARE(card->lastActiveText(), u"نشط منذ ٢ ساعات"_s);
                QCOMPARE(card->bio()->addresses(),
                         QStringList{u"https://shop.example.com/offers"_s});
                // The follow button learns its status after it is built. Waiting for it also keeps
                // the screenshot below from catching a half-loaded button.
                QVERIFY(waitFor(
                    [&] {
                        // The relation is tested first because one's own card offers no follow
                        // button, so followButton() is not asked in that case.
                        return relation == u"own" ||
                               card->followButton()->status() == u"not_following"_s;
                    },
                    15000));
            }
            test::saveScreenshot(
                w,
                u"profile_card_%1_%2_%3"_s.arg(relation, dark ? u"dark"_s : u"light"_s).arg(width));
            delete w;
        }
    }
}

void ProfileCardTest::contactDetailsAsOthersSeeThem() {
    if (!hasBackend)
        QFAIL("no backend");
    // The birth date flag is a column of the profile row, while the email and phone flags are in
    // user_settings and are written below.
    const auto owner = makeUser(u"contact-owner"_s, {{u"show_birth_date"_s, false}});
    const auto reader = makeUser(u"contact-reader"_s);
    const auto blocked = makeUser(u"contact-blocked"_s);
    QVERIFY(owner.valid() && reader.valid() && blocked.valid());
    // The phone number and the birth date are kept in profile_private, apart from the public row.
    // The admin call writes them past the access rules that the rest of this case tests.
    harness.adminRest(
        "PATCH", u"/rest/v1/profile_private?id=eq."_s + owner.id,
        QJsonObject{{u"phone"_s, u"+966511112222"_s}, {u"birth_date"_s, u"1991-01-02"_s}});
    setSettings(owner.id, {{u"show_email"_s, false}, {u"show_phone_number"_s, false}});

    // Hidden: another reader's about tab shows neither, nor the birth date.
    signInAs(reader);
    {
        ProfilePage* page = nullptr;
        const auto w = openProfile(owner.id, page);
        page->tabs()->setCurrentTab(ProfileTabs::About);
        // The join date is shown to any reader, so its row proves that the tab was built from
        // loaded data. Without this wait the checks for missing rows would pass on an empty tab.
        QVERIFY(waitFor([&] { return shownRow(page, u"تاريخ الانضمام"_s); }, 15000));
        // Contact details could arrive later than the profile, so their absence has to last for
        // 1.5 seconds instead of being checked once.
        QVERIFY(test::staysTrue(
            [&] {
                return !shownRow(page, u"رقم الهاتف"_s) &&
                       !shownRow(page, u"البريد الإلكتروني"_s) &&
                       !shownRow(page, u"تاريخ الميلاد"_s);
            },
            std::chrono::milliseconds(1500)));
    }
    // Nor does reading the private table directly give anything.
    SignedInClient direct(harness, reader);
    QVERIFY(direct.ok());
    auto rows =
        await(direct->from(u"profile_private"_s).select(u"*"_s).eq(u"id"_s, owner.id).execute());
    QVERIFY(rows.ok());
    // The read succeeds and returns an empty array: the access rules filter the row out and do not
    // report an error.
    QCOMPARE(rows.value->data.toArray().size(), 0);

    // Shown: the reader's about tab now has both, with their values.
    setSettings(owner.id, {{u"show_email"_s, true}, {u"show_phone_number"_s, true}});
    {
        ProfilePage* page = nullptr;
        const auto w = openProfile(owner.id, page);
        page->tabs()->setCurrentTab(ProfileTabs::About);
        const auto shows = [&](const QString& label, const QString& value) {
            // Waits for the value and not just for the row. Each look finds the row anew, since
            // the tab may be rebuilt while the details come in.
            return waitFor(
                [&] {
                    const ProfileInfoRow* row = shownRow(page, label);
                    return row && row->value() == value;
                },
                15000);
        };
        QVERIFY(shows(u"رقم الهاتف"_s, u"+966511112222"_s));
        QVERIFY(shows(u"البريد الإلكتروني"_s, owner.email));
    }

    // Across a block, and while the profile is locked, nothing comes back.
    SignedInClient owning(harness, owner);
    QVERIFY(owning.ok());
    QVERIFY(harness
                .adminRest("POST", u"/rest/v1/blocks"_s,
                           QJsonObject{{u"blocker_id"_s, owner.id},
                                       {u"blocked_user_id"_s, blocked.id},
                                       {u"blocked_type"_s, u"user"_s}})
                .isArray());
    signInAs(blocked);
    // A withheld contact is a successful answer with both fields empty, not an error, so callers
    // have to look at the fields.
    const auto acrossBlock = await(test::processRoot().profileCard().fetchProfileContact(owner.id));
    QVERIFY(acrossBlock.ok());
    QVERIFY(acrossBlock.value->email.isEmpty() && acrossBlock.value->phone.isEmpty());
    // The upsert leaves show_email and show_phone_number at true from before, so the lock alone is
    // what keeps the details back here.
    setSettings(owner.id, {{u"profile_locked"_s, true}});
    signInAs(reader);
    const auto locked = await(test::processRoot().profileCard().fetchProfileContact(owner.id));
    QVERIFY(locked.ok());
    QVERIFY(locked.value->email.isEmpty() && locked.value->phone.isEmpty());
    // The owner always reads their own, and may change only their own number.
    signInAs(owner);
    // The profile is still locked at this point; the lock does not apply to the owner.
    const auto mine = await(test::processRoot().profileCard().fetchProfileContact(owner.id));
    QCOMPARE(mine.value->phone, u"+966511112222"_s);
    auto theirs = await(owning->from(u"profile_private"_s)
                            .update(QJsonObject{{u"phone"_s, u"+1"_s}})
                            .eq(u"id"_s, reader.id)
                            .select(u"id"_s)
                            .execute());
    // Both outcomes count as refused: an error, or success with no rows because the filter matched
    // nothing this user may change.
    QVERIFY(!theirs.ok() || theirs.value->data.toArray().isEmpty());
    auto own = await(owning->from(u"profile_private"_s)
                         .update(QJsonObject{{u"phone"_s, u"+966533334444"_s}})
                         .eq(u"id"_s, owner.id)
                         .select(u"phone"_s)
                         .execute());
    QVERIFY(own.ok());
    // An update that matches no row also reports success, so the returned row is what proves that
    // the number was written.
    QCOMPARE(own.value->data.toArray().size(), 1);
}

void ProfileCardTest::linksOpenOnlyAfterTheFullAddress() {
    if (!hasBackend)
        QFAIL("no backend");
    auto* root = new QWidget;
    auto* bio = new BioView(u"روابطي: javascript:alert(1) و example.com/path?q=1 وأيضاً"_s);
    auto* socials = new SocialLinks(QJsonObject{{u"facebook_url"_s, u"javascript:alert(1)"_s},
                                                {u"twitter_url"_s, u"x.com/someone"_s}});
    auto* l = new QVBoxLayout(root);
    l->addWidget(bio);
    l->addWidget(socials);
    l->addStretch(1);
    QWidget* w = window(root, 500, 600);
    // Only the web address in the bio is a link at all.
    QCOMPARE(bio->addresses(), QStringList{u"https://example.com/path?q=1"_s});

    // A social address that is no web address is refused, with no question asked.
    test::click(findByName(w, u"social_facebook_url"_s));
    // The refusal text has to appear first; only then does the missing open button mean that no
    // question was asked, and not that it had yet to come up.
    QVERIFY(waitFor([&] { return findByText(w, ProfileLinkOpener::refusedText()); }));
    QVERIFY(!findByName(w, u"profileLinkOpen"_s));
    QVERIFY(opened.isEmpty());

    // A web address is shown whole first; cancelled, nothing opens.
    bio->activateLink(0);
    QVERIFY(waitFor([&] { return findByName(w, u"profileLinkCancel"_s); }));
    QVERIFY(findByText(w, u"https://example.com/path?q=1"_s));
    test::click(findByName(w, u"profileLinkCancel"_s));
    QVERIFY(waitFor([&] {
        // A closed question may stay in the widget tree for a while, so both a removed and a
        // merely hidden button count as closed.
        return !findByName(w, u"profileLinkCancel"_s) ||
               !findByName(w, u"profileLinkCancel"_s)->isVisible();
    }));
    QVERIFY(opened.isEmpty());

    // Agreed, it opens; a system that refuses says so.
    openerAnswer = false;
    test::click(findByName(w, u"social_twitter_url"_s));
    QAbstractButton* open = nullptr;
    QVERIFY(waitFor([&] {
        open = findByName<QAbstractButton>(w, u"profileLinkOpen"_s);
        // The button of the cancelled question can still exist, hidden, and be found by the same
        // name. Clicking waits until the one found is visible.
        return open && open->isVisible();
    }));
    QVERIFY(findByText(w, u"https://x.com/someone"_s));
    test::click(open);
    // The recording opener stores the address before it answers false, so one entry is expected
    // although the opening failed.
    QVERIFY(waitFor([&] { return opened.size() == 1; }));
    QCOMPARE(opened.first(), QUrl(u"https://x.com/someone"_s));
    QVERIFY(waitFor([&] { return findByText(w, u"تعذّر فتح الرابط"_s); }));
    test::saveScreenshot(w, u"profile_links_refused"_s);
    delete w;
}

void ProfileCardTest::followersStripAfterAFollow() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto target = makeUser(u"strip-target"_s);
    // The two followers differ only in their picture, which decides whether the strip shows a
    // circle or a plain count.
    const auto fan =
        makeUser(u"strip-fan"_s, {{u"avatar_url"_s, u"https://img.example/fan.png"_s}});
    const auto plain = makeUser(u"strip-plain"_s, {{u"avatar_url"_s, u""_s}});
    QVERIFY(target.valid() && fan.valid() && plain.valid());
    signInAs(target);

    auto* strip = new RecentFollowersStrip(&test::processRoot().profileCard());
    QWidget* w = window(strip, 500, 200);
    strip->setSource(target.id, QJsonValue(0));
    QVERIFY(waitFor([&] { return strip->hasResult(); }, 15000));
    // With no followers the form is an empty string. hasResult() is awaited first because the form
    // is empty before the read as well.
    QCOMPARE(strip->shownForm(), QString());

    // A follower without a picture: the count as text.
    signInAs(plain);
    QVERIFY(await(test::processRoot().follows().sendFollowRequest(target.id)).valueOr({}).success);
    // Created after the first load, so each wait below is ended by the read that the setSource
    // before it started.
    QSignalSpy loaded(strip, &RecentFollowersStrip::loaded);
    // The count is part of the source: moving from 0 to 1, and later to 2, is what makes the strip
    // read again for the same owner.
    strip->setSource(target.id, QJsonValue(1));
    QVERIFY(loaded.wait(15000));
    QCOMPARE(strip->shownForm(), NumberFormatUtil::prettyCount(1) + u" متابع"_s);

    // One with a picture: one circle, no bubble for the other.
    signInAs(fan);
    QVERIFY(await(test::processRoot().follows().sendFollowRequest(target.id)).valueOr({}).success);
    strip->setSource(target.id, QJsonValue(2));
    QVERIFY(loaded.wait(15000));
    QCOMPARE(strip->shownForm(), u"circles"_s);
    QCOMPARE(strip->entries().size(), 1);
    QCOMPARE(strip->entries().first().userId, fan.id);
    QVERIFY(strip->entries().first().isNew);
    auto* more = strip->findChild<QLabel*>(u"followersMore"_s);
    QVERIFY(more);
    // The count is 2 and one follower has a circle, so one is left over: 2 - 1 = 1.
    QCOMPARE(more->text(), u"+1"_s);

    // The same source again (a rebuild of the card) reads nothing.
    const int reads = strip->readsStarted();
    strip->setSource(target.id, QJsonValue(2));
    strip->setSource(target.id, QJsonValue(2));
    QCOMPARE(strip->readsStarted(), reads);
    test::saveScreenshot(w, u"profile_followers_strip"_s);
    delete w;
}

// The card says «يتابعك» only to someone the owner follows, and its two counts open the lists
// of that owner: the people following them and the people they follow.
void ProfileCardTest::countTapsAndFollowsYou() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"counts-owner"_s), viewer = makeUser(u"counts-viewer"_s);
    QVERIFY(owner.valid() && viewer.valid());
    signInAs(owner);
    // Sent while the owner is signed in, so it is the owner who follows the viewer. The mark and
    // both lists below depend on this direction.
    QVERIFY(await(test::processRoot().follows().sendFollowRequest(viewer.id)).valueOr({}).success);
    signInAs(viewer);
    ProfilePage* page = nullptr;
    const auto shown = openProfile(owner.id, page);
    QWidget* w = shown.get();
    // Several labels can share a name, for example in a layout that is not showing, so the visible
    // one is picked and null means none is on screen.
    const auto shownIn = [](QWidget* root, const QString& name) -> QLabel* {
        for (auto* label : root->findChildren<QLabel*>(name))
            if (label->isVisible())
                return label;
        return nullptr;
    };
    const auto shownLabel = [&](const QString& name) { return shownIn(w, name); };
    QVERIFY(waitFor([&] { return shownLabel(u"followsYouMark"_s); }, 15000));
    QCOMPARE(shownLabel(u"followsYouMark"_s)->text(), u"يتابعك"_s);

    Navigator* nav = w->findChild<Navigator*>();
    QVERIFY(nav);
    // Opens the list behind one of the counts and returns it once it has finished loading. It
    // returns null when the count is not visible or when the page now on top is no follow list.
    const auto openList = [&](const QString& countName) -> FollowListPage* {
        auto* count = shownLabel(countName);
        if (!count)
            return nullptr;
        // Emitting the label's signal stands in for a tap on the link inside its text, whose
        // position would otherwise have to be worked out.
        Q_EMIT count->linkActivated(u"open"_s);
        auto* page = qobject_cast<FollowListPage*>(nav->currentPage());
        if (page)
            waitFor([page] { return !page->isLoading(); }, 15000);
        return page;
    };
    FollowListPage* following = openList(u"countFollowing"_s);
    QVERIFY(following);
    QCOMPARE(following->rows().size(), 1);
    QCOMPARE(following->rows().first().id, viewer.id);
    // A row opens its person's profile.
    test::RecordingScreens screens;
    // From here on the window's requests to open a screen go to the recorder, so the row's tap
    // leaves a text to compare and pushes no page.
    ScreenOpener::attach(w, &screens);
    auto* row = following->findChild<PersonRow*>();
    QVERIFY(row);
    Q_EMIT row->activated(viewer.id);
    QCOMPARE(screens.seen, QStringList{u"profile "_s + viewer.id});
    nav->pop();
    // The profile has to be on top again before the next list is opened, because openList only
    // finds count labels that are visible.
    QVERIFY(waitFor([&] { return nav->currentPage() == page; }));
    FollowListPage* followers = openList(u"countFollowers"_s);
    QVERIFY(followers);
    // The follow went one way only, so the owner has no followers. This also shows that the two
    // counts do not open the same list.
    QVERIFY(followers->rows().isEmpty());

    // A reader the owner does not follow sees no mark.
    const auto stranger = makeUser(u"counts-stranger"_s);
    QVERIFY(stranger.valid());
    signInAs(stranger);
    ProfilePage* otherPage = nullptr;
    const auto other = openProfile(owner.id, otherPage);
    // Waits for a count to show the card is up before testing that the mark is missing, and then
    // watches for 1.5 seconds in case it appears late.
    QVERIFY(waitFor([&] { return shownIn(other.get(), u"countFollowers"_s); }, 15000));
    QVERIFY(test::staysTrue([&] { return !shownIn(other.get(), u"followsYouMark"_s); },
                            std::chrono::milliseconds(1500)));
}

} // namespace halvio

// Stands outside the namespace and therefore names the class in full. The moc include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
HALVIO_TEST_MAIN(halvio::ProfileCardTest)
#include "profile_card_test.moc"
