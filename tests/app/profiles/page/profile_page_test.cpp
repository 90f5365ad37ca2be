// The profile screen: its tab and file rules alone; then, against the local backend, what another
// reader may see of a profile and its posts (the lock and anonymity enforced by the backend), the
// visit record and the owner's counters, and the screen itself with every tab opened
// (screenshots in artifacts/).
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/offline/offline_settings.h"
#include "app/profiles/avatar_post_page.h"
#include "app/profiles/profile_files_list.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_page_rules.h"
#include "app/profiles/profile_side_panels.h"
#include "app/profiles/profile_tabs.h"
#include "app/profiles/profiles_api.h"
#include "app/profiles/user_not_found_page.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_request_service.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/slow_reads.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace halvio {

// Runs the offline table tests first, then the backend ones, since Qt Test calls the slots in the
// order they are declared. One process-wide sign-in, theme and set of services is shared by the
// tests, so a backend test creates its own users, prepares rows through the harness's admin
// requests, and signs the process in as the account whose view it checks. A second account acting
// at the same time goes through a SignedInClient, which leaves the process account alone. Pages
// are opened with openProfile, which returns after a first load or a timeout, and the test deletes
// them itself.
class ProfilePageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    // Without a backend.
    void tabMembership_data();
    void tabMembership();
    void postOrder();
    void fileSizes_data();
    void fileSizes();
    void fileIcons_data();
    void fileIcons();
    void openableFiles_data();
    void openableFiles();

    // Against the backend.
    void privateFieldsFollowTheOwnersSwitches_data();
    void privateFieldsFollowTheOwnersSwitches();
    void visitsAreCountedForTheOwnerOnly();
    void visitAcrossABlockIsRefused();
    void lockedProfilePostsAreRefused();
    void profileWithEveryTab();
    void blockedProfileShowsTheBlockedLayout_data();
    void blockedProfileShowsTheBlockedLayout();
    void newestLoadWinsWhole();
    void aNewPostOfTheUserComesInLive();
    void aFollowMadeElsewhereShowsEverywhere();
    void closingThePageCancelsItsReads();
    void callsTakingAFailureForNothingEndWithTheirOwner_data();
    void callsTakingAFailureForNothingEndWithTheirOwner();
    void notFoundPage();

private:
    BackendHarness harness;
    // Set once in initTestCase. The tests that sign in look at it first and fail, rather than
    // skip, when it is false, so a run without a backend cannot pass for a full one.
    bool hasBackend = false;

    BackendHarness::User makeUser(const QString& tag);
    void signInAs(const BackendHarness::User& user);
    // A post of `author` written through the author's own client; its id, empty on failure.
    QString addPost(SignedInClient& author, QJsonObject row);
    ProfilePage* openProfile(const QString& userId, int width, bool dark = false);
    // The direction matters: the row's user_id is the one who blocks and blocked_user_id the one
    // shut out. Written as admin, so neither user has to be signed in.
    void block(const QString& blocker, const QString& blocked) {
        harness.adminRest("POST", u"/rest/v1/blocks"_s,
                          QJsonObject{{u"user_id"_s, blocker}, {u"blocked_user_id"_s, blocked}});
    }
    // Reads as admin and not as the signed-in account, so a test can count rows that account is
    // not shown: the visit rows seen here come back as an empty list when a visitor asks for them.
    QJsonArray adminRows(const QString& pathAndQuery) {
        return harness.adminRest("GET", u"/rest/v1/"_s + pathAndQuery).toArray();
    }
};

// Runs once before the other slots. The order counts: storage is redirected and emptied before
// anything reads it, and the client is initialised before the service is first used.
void ProfilePageTest::initTestCase() {
    // Sends QStandardPaths to its test locations. It comes before the preference store is touched,
    // so that paths looked up from here on are not those of the person running the tests.
    QStandardPaths::setTestModeEnabled(true);
    PreferenceStore::instance().clear();
    SecureStore::useInMemoryBackend();
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    hasBackend = harness.valid();
    // Returning here is not a failure: the rule tests need no client and still run, while each
    // test that signs in reports the absence itself.
    if (!hasBackend)
        return;
    BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    // The machine has no outside network: the backend itself answers the reachability probe.
    Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    // The probe is aimed at the backend's own health address, and its host list is reduced to the
    // loopback address, so being online depends on nothing outside this machine.
    OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
    QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
    SupabaseService::instance();
}

// Each user gets a display name made of the Arabic word for "user" and the tag. Nothing is checked
// here; callers test valid() before they use the id. The explicit QString keeps the value a plain
// string even where + yields a string builder, which a JSON value does not accept.
BackendHarness::User ProfilePageTest::makeUser(const QString& tag) {
    QJsonObject metadata;
    metadata.insert(u"name"_s, QString(u"مستخدم "_s + tag));
    return harness.createUser(tag, metadata);
}

// Replaces the account of the whole process, so call it before openProfile or any processRoot()
// request that should be made as this user. The second check makes sure the service reports the
// new id and not that of the user signed in by an earlier step.
void ProfilePageTest::signInAs(const BackendHarness::User& user) {
    const auto out = await(halvio::test::processAccounts().signIn(user.email, user.password));
    QVERIFY2(out.ok(), qPrintable(out.describe()));
    QCOMPARE(SupabaseService::instance().getCurrentUserId().value_or(QString()), user.id);
}

// Takes the row by value because it sets user_id to the author's own id, overriding whatever the
// caller put there. Failure gives a warning and an empty id, which callers must check before they
// rely on the post being there.
QString ProfilePageTest::addPost(SignedInClient& author, QJsonObject row) {
    row.insert(u"user_id"_s, author.userId());
    const auto out = await(author->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
    if (!out.ok()) {
        qWarning() << "post not written:" << out.describe();
        return {};
    }
    return out.value->data.toObject().value(u"id"_s).toString();
}

// The caller owns the returned page and deletes it. The theme set here is process-wide and stays
// after the page is gone, so a test that ends on a dark page has to put the light one back.
ProfilePage* ProfilePageTest::openProfile(const QString& userId, int width, bool dark) {
    AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                : AppTheme::getLightTheme(u"default"_s));
    auto* page = new ProfilePage(userId, u"اسم من الرابط"_s, test::processProfileOptions());
    page->resize(width, 900);
    page->show();
    // Waits for the first finished load, up to 30 seconds. On a timeout the page is still
    // returned, so the caller's own checks on loads, posts or stats are what fail, with this
    // warning in the log to explain them.
    if (!waitFor([page] { return page->completedLoads() > 0; }, 30000))
        qWarning() << "profile did not load";
    return page;
}

// ---- Without a backend ----

namespace {

// Builds a post with only the fields the tab rules are tried on. The id is the same for all, since
// membership is judged one post at a time; media and link stay unset unless a row gives them.
Post rulesPost(PostType type, const QString& content, std::optional<QString> media = {},
               std::optional<QString> link = {}) {
    Post p;
    p.id = u"1"_s;
    p.type = type;
    p.content = content;
    p.mediaUrl = std::move(media);
    p.linkUrl = std::move(link);
    return p;
}

} // namespace

// The six flags of a row are positional and must stay in the order in which tabMembership fills
// its list. Tabs overlap, so a row may have several true flags or none.
void ProfilePageTest::tabMembership_data() {
    QTest::addColumn<Post>("post");
    // photos, videos, live, audio, links, stickers
    QTest::addColumn<QList<bool>>("tabs");
    QTest::newRow("image") << rulesPost(PostType::Image, {}, u"https://x/a.jpg"_s)
                           << QList<bool>{true, false, false, false, false, false};
    // The address counts as well as the type: a post typed as image whose file ends in .mp4 is
    // listed under photos and under videos.
    QTest::newRow("image that is a video file")
        << rulesPost(PostType::Image, {}, u"https://x/a.mp4"_s)
        << QList<bool>{true, true, false, false, false, false};
    // The live folder is matched with its exact case: /LIVE/ leaves the post a plain video, while
    // /live/ in the next row puts it under live as well as videos.
    QTest::newRow("live only in capitals")
        << rulesPost(PostType::Video, {}, u"https://x/LIVE/a.mp4"_s)
        << QList<bool>{false, true, false, false, false, false};
    QTest::newRow("live") << rulesPost(PostType::Video, {}, u"https://x/live/a.webm"_s)
                          << QList<bool>{false, true, true, false, false, false};
    QTest::newRow("voice") << rulesPost(PostType::Voice, {}, u"https://x/a.m4a"_s)
                           << QList<bool>{false, false, false, true, false, false};
    // A domain without a scheme is enough to make a text post a link post. The next row is its
    // counterpart: in "Hello. world" the dot is followed by a space, so it is not taken for a
    // domain.
    QTest::newRow("bare domain then words") << rulesPost(PostType::Text, u"example.com is here"_s)
                                            << QList<bool>{false, false, false, false, true, false};
    QTest::newRow("word, full stop, space")
        << rulesPost(PostType::Text, u"Hello. world"_s)
        << QList<bool>{false, false, false, false, false, false};
    // The text holds no address, so the link column alone decides, and the spaces around its value
    // do no harm.
    QTest::newRow("link column") << rulesPost(PostType::Text, u"نص"_s, {}, u" https://a.b "_s)
                                 << QList<bool>{false, false, false, false, true, false};
    // Unlike the live folder, the sticker folder is recognised with a capital letter. A sticker of
    // type image also stays among the photos.
    QTest::newRow("sticker") << rulesPost(PostType::Image, {}, u"https://x/Stickers/s.png"_s)
                             << QList<bool>{true, false, false, false, false, true};
}

// Asks all six rules about the same post and compares the answers as one list, so a post that
// slips into an extra tab fails just as one missing from its own tab does.
void ProfilePageTest::tabMembership() {
    QFETCH(Post, post);
    QFETCH(QList<bool>, tabs);
    const QList<bool> seen{
        ProfilePageRules::isImagePost(post), ProfilePageRules::isVideoPost(post),
        ProfilePageRules::isLivePost(post),  ProfilePageRules::isAudioPost(post),
        ProfilePageRules::isLinkPost(post),  ProfilePageRules::isStickerPost(post)};
    QCOMPARE(seen, tabs);
}

// Posts 9, 10 and 11 share 10:00:00 and post 2 is a minute newer; 10 and 11 are pinned. The pinned
// pair comes first although 2 is newer, 11 goes before 10 at equal times, and then 2 precedes 9
// because its time is later, despite its smaller id.
void ProfilePageTest::postOrder() {
    const QDateTime t = QDateTime(QDate(2026, 1, 2), QTime(10, 0), Qt::UTC);
    QList<Post> posts;
    for (const auto& [id, pinned, secs] :
         {std::tuple{u"9"_s, false, 0}, std::tuple{u"10"_s, true, 0}, std::tuple{u"11"_s, true, 0},
          std::tuple{u"2"_s, false, 60}}) {
        Post p;
        p.id = id;
        p.isPinned = pinned;
        p.createdAt = t.addSecs(secs);
        posts.append(p);
    }
    ProfilePageRules::orderPosts(posts);
    QStringList ids;
    for (const Post& p : posts)
        ids << p.id;
    // Pinned first; equal times by the greater number, not the greater text.
    QCOMPARE(ids, (QStringList{u"11"_s, u"10"_s, u"2"_s, u"9"_s}));
    // A place post is never on the profile, even when only its source type says so.
    Post place;
    // A community id holding the word NULL as text counts as no community. It is left in place for
    // the second check, so the source type alone turns the answer.
    place.communityId = u"NULL"_s;
    QVERIFY(!ProfilePageRules::isPlacePost(place));
    place.postSourceType = u"community_post"_s;
    QVERIFY(ProfilePageRules::isPlacePost(place));
}

// Sizes step by 1024: 1023 is still whole bytes without a decimal, 1536 / 1024 gives 1.5 KB, and
// 1024 * 1024 gives exactly 1.0 MB.
void ProfilePageTest::fileSizes_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << QJsonValue(1023) << u"1023 B"_s;
    QTest::newRow("kilobytes") << QJsonValue(1536) << u"1.5 KB"_s;
    QTest::newRow("megabyte") << QJsonValue(1048576) << u"1.0 MB"_s;
    // The value is 5 * 1024^5. Units stop at TB, so it is divided by 1024 four times and no more,
    // which leaves 5 * 1024 = 5120.0 TB.
    QTest::newRow("beyond terabytes") << QJsonValue(5.0 * 1125899906842624.0) << u"5120.0 TB"_s;
    // A size may arrive as text, and whole-number text is read like a number: 2048 / 1024 = 2.0
    // KB. Text with a decimal point, a negative number and an absent value all give 0 B instead of
    // an error.
    QTest::newRow("text") << QJsonValue(u"2048"_s) << u"2.0 KB"_s;
    QTest::newRow("decimal text") << QJsonValue(u"12.5"_s) << u"0 B"_s;
    QTest::newRow("negative") << QJsonValue(-5) << u"0 B"_s;
    QTest::newRow("absent") << QJsonValue() << u"0 B"_s;
}

void ProfilePageTest::fileSizes() {
    QFETCH(QJsonValue, value);
    QFETCH(QString, text);
    QCOMPARE(ProfilePageRules::formatFileSize(value), text);
}

// Each row carries both the expected extension and the expected icon, so a wrong icon can be told
// apart from a wrongly read extension.
void ProfilePageTest::fileIcons_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("icon");
    // The extension comes out in lower case, so report.PDF and report.pdf lead to the same icon.
    QTest::newRow("capital PDF") << u"https://s/f/report.PDF"_s << QString() << QString()
                                 << u"pdf"_s << u"picture_as_pdf"_s;
    QTest::newRow("kind from the type") << u"https://s/f/archive"_s << QString()
                                        << u"application/zip"_s << QString() << u"folder_zip"_s;
    // This file gets the code icon, not that of a table or document: the three letters contain
    // "ts". A stricter match in the rule would change this row.
    QTest::newRow("tsv holds ts") << u"https://s/f/t.tsv"_s << QString() << QString() << u"tsv"_s
                                  << u"code"_s;
    // A name that only starts with a dot has no extension: .env gives an empty one, and the icon
    // then comes from the type, application/rtf.
    QTest::newRow("leading dot only") << u"https://s/f/.env"_s << QString() << u"application/rtf"_s
                                      << QString() << u"description"_s;
    // With no address the extension is taken from the file name instead.
    QTest::newRow("no address: the name")
        << QString() << u"notes.docx"_s << QString() << u"docx"_s << u"description"_s;
}

void ProfilePageTest::fileIcons() {
    QFETCH(QString, url);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, extension);
    QFETCH(QString, icon);
    const QString ext = ProfilePageRules::fileExtension(url, name);
    QCOMPARE(ext, extension);
    // The type is used only when no extension was found. For the archive row the extension is
    // empty, so application/zip is looked up and gives folder_zip; for report.PDF the lookup is
    // made with pdf.
    QCOMPARE(ProfilePageRules::iconForFileType(ext.isEmpty() ? type : ext), icon);
}

// An address opens only if it lies under the storage root handed to the rule. Each refused row
// departs from that root in one respect: host, path, scheme or port.
void ProfilePageTest::openableFiles_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opens");
    const QString root = u"https://b.example/storage/v1/object/"_s;
    QTest::newRow("project storage") << root + u"public/media/f.pdf"_s << true;
    QTest::newRow("another host") << u"https://evil.example/storage/v1/object/f.pdf"_s << false;
    QTest::newRow("outside the storage") << u"https://b.example/rest/v1/posts"_s << false;
    // The text begins with the storage root, so comparing prefixes alone would accept it. Once the
    // two ../ steps are resolved the path is /storage/rest/v1/x, which is outside the object
    // folder.
    QTest::newRow("dot segments") << root + u"../../rest/v1/x"_s << false;
    QTest::newRow("file scheme") << u"file:///etc/passwd"_s << false;
    // Same scheme, host and path as the root, but port 8443 in place of the default one, which
    // makes it a different server address.
    QTest::newRow("another port") << u"https://b.example:8443/storage/v1/object/f"_s << false;
}

void ProfilePageTest::openableFiles() {
    QFETCH(QString, url);
    QFETCH(bool, opens);
    const auto openable =
        ProfilePageRules::openableFileUrl(url, u"https://b.example/storage/v1/object/"_s);
    QCOMPARE(openable.has_value(), opens);
}

// ---- Against the backend ----

void ProfilePageTest::privateFieldsFollowTheOwnersSwitches_data() {
    QTest::addColumn<bool>("showEmail");
    QTest::addColumn<bool>("showBirthDate");
    QTest::newRow("both hidden") << false << false;
    QTest::newRow("e-mail shown") << true << false;
    QTest::newRow("birth date shown") << false << true;
}

// Checks the two switches separately and along two routes: the raw table as the reader's own
// client sees it, and the profile as fetchProfile assembles it.
void ProfilePageTest::privateFieldsFollowTheOwnersSwitches() {
    if (!hasBackend)
        QFAIL("no backend");
    QFETCH(bool, showEmail);
    QFETCH(bool, showBirthDate);
    const auto owner = makeUser(u"private-owner"_s), reader = makeUser(u"private-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    // The two switches live in different tables: the one for the birth date is a column of the
    // profile itself, the one for the e-mail belongs to user_settings. Both are written before
    // anyone reads.
    harness.adminRest(
        "PATCH", u"/rest/v1/profiles?id=eq."_s + owner.id,
        QJsonObject{{u"birth_date"_s, u"1990-04-05"_s}, {u"show_birth_date"_s, showBirthDate}});
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, owner.id}, {u"show_email"_s, showEmail}});

    // The table itself never hands the reader a hidden field.
    SignedInClient raw(harness, reader);
    QVERIFY2(raw.ok(), qPrintable(raw.error()));
    HALVIO_AWAIT_OK(row, raw->from(u"profiles"_s)
                             .select(u"email,birth_date"_s)
                             .eq(u"id"_s, owner.id)
                             .single()
                             .execute());
    const QJsonObject rawRow = row.value->data.toObject();
    // The e-mail column is null for the reader even in the row where it is shown, while the birth
    // date column follows its switch. That a shown e-mail still appears in the fetched profile
    // below means fetchProfile does not depend on this column for it.
    QVERIFY(rawRow.value(u"email"_s).isNull());
    QCOMPARE(rawRow.value(u"birth_date"_s).isNull(), !showBirthDate);

    signInAs(reader);
    HALVIO_AWAIT_OK(seen, test::processRoot().profiles().fetchProfile(owner.id));
    // Success of the call and presence of a profile are separate: the outcome can be fine and the
    // inner optional empty. It must be checked before the double dereference that follows.
    QVERIFY(seen.value->has_value());
    const UserProfile& profile = **seen.value;
    // The two hidden fields look different to callers: a hidden e-mail is an empty string, a
    // hidden birth date an optional without a value.
    QCOMPARE(profile.email, showEmail ? owner.email : QString());
    QCOMPARE(profile.birthDate.has_value(), showBirthDate);
    if (showBirthDate)
        QCOMPARE(*profile.birthDate, QDate(1990, 4, 5));

    // The owner reads both whatever the switches say.
    signInAs(owner);
    HALVIO_AWAIT_OK(own, test::processRoot().profiles().fetchProfile(owner.id));
    QVERIFY(own.value->has_value());
    QCOMPARE((**own.value).email, owner.email);
    QCOMPARE((**own.value).birthDate, std::optional<QDate>(QDate(1990, 4, 5)));
}

// Compares the ProfilesApi calls with the bare backend functions, because the API turns a refusal
// into an ordinary answer and would not show by itself that the backend refused.
void ProfilePageTest::visitsAreCountedForTheOwnerOnly() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"visited"_s), first = makeUser(u"visitor-a"_s),
               second = makeUser(u"visitor-b"_s);
    QVERIFY(owner.valid() && first.valid() && second.valid());
    ProfilesApi& api = test::processRoot().profiles();

    signInAs(first);
    // Opened twice in a row and once the own profile: one visit.
    QVERIFY(await(api.recordProfileVisit(owner.id)).ok());
    QVERIFY(await(api.recordProfileVisit(owner.id)).ok());
    QVERIFY(await(api.recordProfileVisit(first.id)).ok());
    // Three successful calls leave one row: the repeat by the same visitor adds none, and neither
    // does the visit to the own profile, although each call reports success.
    QCOMPARE(adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id).size(), 1);
    QVERIFY(adminRows(u"profile_visits?profile_owner_id=eq."_s + first.id).isEmpty());
    const QJsonObject visit =
        adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id).first().toObject();
    QCOMPARE(visit.value(u"visitor_id"_s).toString(), first.id);
    // A visitor neither reads the counters nor the rows.
    HALVIO_AWAIT_OK(foreign, api.getProfileVisitorStats(owner.id));
    // For someone who is not the owner the API answers with zeroed counters and no error. The
    // direct call below asks for the same counters and gets the backend's refusal.
    QCOMPARE(*foreign.value, ProfileVisitorStats{});
    // The second visitor uses a client of its own, so its visit can be recorded while the process
    // stays signed in as the first.
    SignedInClient visitor(harness, second);
    QVERIFY2(visitor.ok(), qPrintable(visitor.error()));
    const supabase::RpcArguments args =
        supabase::RpcArguments().add(u"p_profile_owner_id"_s, owner.id);
    const auto refused = await(visitor->rpc(u"get_profile_visitor_stats"_s, args).execute());
    QCOMPARE(refused.kind, decltype(refused)::Kind::BackendError);
    QVERIFY(await(visitor->rpc(u"record_profile_visit"_s, args).execute()).ok());
    // By now this visitor has a row of its own in the table, yet the read succeeds with an empty
    // list: the rows are filtered out, not refused.
    HALVIO_AWAIT_OK(rows, visitor->from(u"profile_visits"_s).select(u"id"_s).execute());
    QCOMPARE(rows.value->data.toArray().size(), 0);

    signInAs(owner);
    HALVIO_AWAIT_OK(stats, api.getProfileVisitorStats(owner.id));
    // The first visitor's two calls count once and the second visitor's one call once, which makes
    // 2 visitors and 2 visits. Both happened during this test, so the day and week figures are 2
    // as well.
    QCOMPARE(stats.value->totalVisitors, 2);
    QCOMPARE(stats.value->totalVisits, 2);
    QCOMPARE(stats.value->todayVisitors, 2);
    QCOMPARE(stats.value->weekVisitors, 2);
}

void ProfilePageTest::visitAcrossABlockIsRefused() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"blocking-owner"_s), visitor = makeUser(u"blocked-visitor"_s);
    QVERIFY(owner.valid() && visitor.valid());
    block(owner.id, visitor.id);
    signInAs(visitor);
    // The API call ends well even across a block, so this line proves only that the page is not
    // disturbed. The refusal is seen in the direct call below, and the admin's look at the table
    // shows that neither attempt left a row.
    QVERIFY(await(test::processRoot().profiles().recordProfileVisit(owner.id)).ok());
    SignedInClient raw(harness, visitor);
    QVERIFY2(raw.ok(), qPrintable(raw.error()));
    const auto refused =
        await(raw->rpc(u"record_profile_visit"_s,
                       supabase::RpcArguments().add(u"p_profile_owner_id"_s, owner.id))
                  .execute());
    QCOMPARE(refused.kind, decltype(refused)::Kind::BackendError);
    QVERIFY(adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id).isEmpty());
}

// Takes one follower through three states of the profile: open, locked by the profile column, and
// locked by the settings row alone. The screen is then opened in the last state.
void ProfilePageTest::lockedProfilePostsAreRefused() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"locked-owner"_s), follower = makeUser(u"locked-follower"_s);
    QVERIFY(owner.valid() && follower.valid());
    SignedInClient author(harness, owner);
    QVERIFY2(author.ok(), qPrintable(author.error()));
    const QString postId =
        addPost(author, QJsonObject{{u"content"_s, u"منشور مقفل"_s}, {u"type"_s, u"text"_s}});
    QVERIFY(!postId.isEmpty());
    // The file row hangs on the post just written, so the post must exist first. A null answer
    // means the row was not stored, and the later count of 0 would then say nothing about the
    // lock.
    QVERIFY(!harness
                 .adminRest("POST", u"/rest/v1/post_files"_s,
                            QJsonObject{{u"post_id"_s, postId},
                                        {u"user_id"_s, owner.id},
                                        {u"file_name"_s, u"a.pdf"_s},
                                        {u"file_url"_s, u"https://x/a.pdf"_s}})
                 .isNull());
    // An accepted follower, refused exactly like anyone else once the profile is locked.
    harness.adminRest("POST", u"/rest/v1/follows"_s,
                      QJsonObject{{u"follower_id"_s, follower.id},
                                  {u"following_id"_s, owner.id},
                                  {u"status"_s, u"accepted"_s}});
    SignedInClient reader(harness, follower);
    QVERIFY2(reader.ok(), qPrintable(reader.error()));
    // Gives -1 when the request itself fails, so that an error can never be mistaken for the 0
    // rows expected under a lock.
    const auto countOf = [&](const QString& table) {
        const auto out =
            await(reader->from(table).select(u"id"_s).eq(u"user_id"_s, owner.id).execute());
        return out.ok() ? int(out.value->data.toArray().size()) : -1;
    };
    // The counts before the lock must be 1: they show that this follower could read the post and
    // the file, and so that the zeros after it come from the lock.
    QCOMPARE(countOf(u"posts"_s), 1);
    QCOMPARE(countOf(u"post_files"_s), 1);
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + owner.id,
                      QJsonObject{{u"profile_locked"_s, true}});
    QCOMPARE(countOf(u"posts"_s), 0);
    QCOMPARE(countOf(u"post_files"_s), 0);
    QCOMPARE(countOf(u"posts_feed"_s), 0);
    // The owner still reads everything.
    const auto own =
        await(author->from(u"posts"_s).select(u"id"_s).eq(u"user_id"_s, owner.id).execute());
    QVERIFY(own.ok());
    QCOMPARE(own.value->data.toArray().size(), 1);
    // The settings switch alone locks too.
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + owner.id,
                      QJsonObject{{u"profile_locked"_s, false}});
    // The column lock was lifted just above, so the settings row is the only lock left, and a
    // count of 0 can come from it alone.
    harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                      QJsonObject{{u"user_id"_s, owner.id}, {u"profile_locked"_s, true}});
    QCOMPARE(countOf(u"posts"_s), 0);

    // The screen shows the locked view in every tab and never asked for the posts.
    signInAs(follower);
    ProfilePage* page = openProfile(owner.id, 500);
    QVERIFY(page->showsLockedView());
    QVERIFY(page->posts().isEmpty());
    QVERIFY(page->tabs());
    // Selects each tab in turn and expects the locked view as its content, so a tab added later is
    // covered without a change here.
    for (int tab = 0; tab < ProfileTabs::TabCount; ++tab) {
        page->tabs()->setCurrentTab(tab);
        QCOMPARE(page->tabs()->tabContent(tab)->objectName(), u"lockedProfileView"_s);
    }
    test::saveScreenshot(page, u"profile_locked_500"_s);
    delete page;
}

// One author, one post of each form, one anonymous post and one file, looked at first by another
// reader and then by the author. Only addresses are written for the media; no media file is
// uploaded here.
void ProfilePageTest::profileWithEveryTab() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"every-tab"_s), reader = makeUser(u"every-tab-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + owner.id,
                      QJsonObject{{u"bio"_s, u"أكتب عن السفر والتصوير."_s}});
    SignedInClient author(harness, owner);
    QVERIFY2(author.ok(), qPrintable(author.error()));
    const QString storage = harness.backend().url + u"/storage/v1/object/public/media/"_s;
    // The counts expected further down follow from these seven rows. Adding or changing one means
    // adjusting the list of expected sizes too.
    const QList<QJsonObject> rows{
        QJsonObject{{u"content"_s, u"نص عادي"_s}, {u"type"_s, u"text"_s}},
        QJsonObject{{u"content"_s, u"صورة"_s},
                    {u"type"_s, u"image"_s},
                    {u"media_url"_s, QString(storage + u"a.jpg"_s)}},
        QJsonObject{{u"content"_s, u"فيديو"_s},
                    {u"type"_s, u"video"_s},
                    {u"media_url"_s, QString(storage + u"v.mp4"_s)}},
        QJsonObject{{u"content"_s, u"بث"_s},
                    {u"type"_s, u"video"_s},
                    {u"media_url"_s, QString(storage + u"live/l.mp4"_s)}},
        QJsonObject{{u"content"_s, u"صوت"_s},
                    {u"type"_s, u"audio"_s},
                    {u"media_url"_s, QString(storage + u"s.m4a"_s)}},
        QJsonObject{{u"content"_s, u"example.com رابط"_s}, {u"type"_s, u"text"_s}},
        QJsonObject{{u"content"_s, u"ملصق"_s},
                    {u"type"_s, u"image"_s},
                    {u"media_url"_s, QString(storage + u"stickers/s.png"_s)}},
    };
    QStringList ids;
    for (const QJsonObject& row : rows)
        ids << addPost(author, row);
    // addPost gives an empty id on failure, so one empty entry means that a post is missing and
    // the counts below could not be right.
    QVERIFY(!ids.contains(QString()));
    const QString hidden = addPost(
        author,
        {{u"content"_s, u"منشور مجهول"_s}, {u"type"_s, u"text"_s}, {u"is_anonymous"_s, true}});
    QVERIFY(!hidden.isEmpty());
    QVERIFY(!harness
                 .adminRest("POST", u"/rest/v1/post_files"_s,
                            QJsonObject{{u"post_id"_s, ids[0]},
                                        {u"user_id"_s, owner.id},
                                        {u"file_name"_s, u"report.PDF"_s},
                                        {u"file_size"_s, 1536},
                                        {u"file_url"_s, QString(storage + u"report.PDF"_s)}})
                 .isNull());

    // Another reader: every form but the anonymous post, one file.
    signInAs(reader);
    HALVIO_AWAIT_OK(listed, test::processRoot().profiles().fetchPostsByUserIncludeSpaces(owner.id));
    // The anonymous post is the eighth one written, yet the reader is given 7. The loop below also
    // checks by id that it is not among them in place of another.
    QCOMPARE(listed.value->size(), rows.size());
    for (const Post& post : *listed.value)
        QVERIFY(post.id != hidden);
    for (const int width : {500, 1280}) {
        for (const bool dark : {false, true}) {
            ProfilePage* page = openProfile(owner.id, width, dark);
            QCOMPARE(page->posts().size(), rows.size());
            QCOMPARE(page->files().size(), 1);
            QVERIFY(!page->isOwnProfile());
            QVERIFY(page->tabs());
            // The first tab lists all 7 posts. The next two hold 2 each: a.jpg with the sticker,
            // and v.mp4 with the live recording. The remaining four post tabs hold 1 each.
            const QList<int> expected{int(rows.size()), 2, 2, 1, 1, 1, 1};
            for (int tab = 0; tab < ProfileTabs::TabCount; ++tab) {
                page->tabs()->setCurrentTab(tab);
                QWidget* content = page->tabs()->tabContent(tab);
                QVERIFY2(content, qPrintable(ProfileTabs::label(tab)));
                QVERIFY2(!findByName(content, u"profileEmpty"_s),
                         qPrintable(ProfileTabs::label(tab)));
                // The expected list covers only the tabs that hold posts. The files tab lies
                // beyond its end and is checked separately below.
                if (tab < int(expected.size()))
                    QCOMPARE(page->tabs()->postsOf(tab).size(), expected[tab]);
            }
            page->tabs()->setCurrentTab(ProfileTabs::Files);
            auto* files =
                qobject_cast<ProfileFilesList*>(page->tabs()->tabContent(ProfileTabs::Files));
            QVERIFY(files);
            QVERIFY(findByName(files, u"profileFileIcon_picture_as_pdf"_s));
            // The subtitle joins the extension in capitals with the formatted size: 1536 bytes are
            // 1.5 KB.
            QCOMPARE(findByName<QLabel>(files, u"profileFileSubtitle"_s)->text(),
                     u"PDF • 1.5 KB"_s);
            page->tabs()->setCurrentTab(ProfileTabs::Posts);
            // The cards are waited for, so the screenshot is not taken of a tab that is still
            // empty.
            QVERIFY(waitFor([page] { return findByName(page, u"profilePostCard"_s); }));
            test::saveScreenshot(page, u"profile_other_"_s + QString::number(width) +
                                           (dark ? u"_dark"_s : u"_light"_s));
            delete page;
        }
    }

    // Four openings within a minute: one visit, the reader's.
    QVERIFY(waitFor([&] {
        return adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id +
                         u"&visitor_id=eq."_s + reader.id)
                   .size() == 1;
    }));

    // The owner: the anonymous post too, and the side panels at a wide window.
    signInAs(owner);
    for (const int width : {500, 1280}) {
        for (const bool dark : {false, true}) {
            ProfilePage* page = openProfile(owner.id, width, dark);
            QVERIFY(page->isOwnProfile());
            // The author also sees the anonymous post: 7 + 1 = 8.
            QCOMPARE(page->posts().size(), rows.size() + 1);
            test::saveScreenshot(page, u"profile_own_"_s + QString::number(width) +
                                           (dark ? u"_dark"_s : u"_light"_s));
            delete page;
        }
    }
    // At 1400 pixels both side panels must be present. Their lines are collected from the labels
    // of the info panel.
    ProfilePage* wide = openProfile(owner.id, 1400);
    test::saveScreenshot(wide, u"profile_side_panels_1400"_s);
    QWidget* info = findByName(wide, u"profileInfoPanel"_s);
    QVERIFY(info);
    QVERIFY(findByName(wide, u"profileActionsPanel"_s));
    QStringList lines;
    for (const QLabel* line : info->findChildren<QLabel*>(u"profileSideLine"_s))
        lines << line->text();
    // The posts line counts the anonymous post for its author, so it must read 8 here.
    QVERIFY2(lines.contains(u"المنشورات: "_s + QString::number(rows.size() + 1)),
             qPrintable(lines.join(u" | "_s)));
    QVERIFY2(lines.contains(u"أكتب عن السفر والتصوير."_s), qPrintable(lines.join(u" | "_s)));
    // At 1319 pixels the panels no longer fit the layout. The page is resized while open, not
    // opened anew, to see the info panel being removed; the wait gives the event loop time to do
    // it.
    wide->resize(1319, 900);
    QVERIFY(waitFor([wide] { return !findByName(wide, u"profileInfoPanel"_s); }));
    delete wide;
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

void ProfilePageTest::blockedProfileShowsTheBlockedLayout_data() {
    QTest::addColumn<bool>("byReader");
    QTest::newRow("the owner blocked the reader") << false;
    QTest::newRow("the reader blocked the owner") << true;
}

// Both directions of a block must lead to the same screen, the unblock button included. The page
// has to learn of it from the backend while loading.
void ProfilePageTest::blockedProfileShowsTheBlockedLayout() {
    QFETCH(bool, byReader);
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"blocks-reader"_s), reader = makeUser(u"blocked-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    // Only the backend knows the block: the cached set is empty.
    if (byReader)
        block(reader.id, owner.id);
    else
        block(owner.id, reader.id);
    signInAs(reader);
    ProfilePage* page = openProfile(owner.id, 500);
    QVERIFY(page->isBlocked());
    QVERIFY(findByName(page, u"profileUnblock"_s));
    QVERIFY(findByText(page, u"هذا المستخدم محظور"_s));
    // No profile is kept for a blocked user, so code that works with such a page must expect a
    // null profile. Opening the page leaves no visit row either.
    QVERIFY(!page->profile());
    QVERIFY(adminRows(u"profile_visits?profile_owner_id=eq."_s + owner.id).isEmpty());
    delete page;
}

// Checks that when loads overlap only the newest one takes effect, and that the one overtaken
// still ends in good order.
void ProfilePageTest::newestLoadWinsWhole() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"reloaded"_s);
    QVERIFY(owner.valid());
    signInAs(owner);
    ProfilePage* page = openProfile(owner.id, 500);
    QCOMPARE(page->completedLoads(), 1);
    // Two overlapping loads: the older stops at its next wait and applies nothing.
    auto first = test::start(page->_loadProfile());
    auto second = test::start(page->_loadProfile());
    QVERIFY(first->wait() && second->wait());
    // The overtaken load ends as a success, not as an error. Only one of the two counts as
    // completed, so the counter goes from 1 to 2 and not to 3, and the loading flag must be down
    // at the end.
    QVERIFY(first->ok() && second->ok());
    QCOMPARE(page->completedLoads(), 2);
    QVERIFY(!page->isLoading());
    delete page;
}

// What the user publishes while a reader has the profile open is listed without a reload, and
// counted; an anonymous post never is.
void ProfilePageTest::aNewPostOfTheUserComesInLive() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"live-owner"_s), reader = makeUser(u"live-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    SignedInClient author(harness, owner);
    QVERIFY2(author.ok(), qPrintable(author.error()));
    const QString before = addPost(author, {{u"content"_s, u"قبل الفتح"_s}});
    QVERIFY(!before.isEmpty());
    signInAs(reader);
    QPointer<ProfilePage> page = openProfile(owner.id, 900);
    QVERIFY(page && page->completedLoads() > 0);
    // Only the post written before the opening is there, which is the starting point for the
    // counts below.
    QCOMPARE(page->posts().size(), 1);
    // A post made before the backend has taken the listening is read with the next load only.
    QVERIFY(waitFor([&] { return page->listensForNewPosts(); }, 20000));
    const auto lists = [&](const QString& id) {
        return std::any_of(page->posts().cbegin(), page->posts().cend(),
                           [&id](const Post& p) { return p.id == id; });
    };
    // The anonymous post is written before the ordinary one. When the later post has arrived, the
    // earlier one has had its chance too, so its absence at the end means something.
    const QString hidden =
        addPost(author, {{u"content"_s, u"مجهول بعد الفتح"_s}, {u"is_anonymous"_s, true}});
    const QString fresh = addPost(author, {{u"content"_s, u"بعد الفتح"_s}});
    QVERIFY(!hidden.isEmpty() && !fresh.isEmpty());
    QVERIFY(waitFor([&] { return lists(fresh); }, 20000));
    QCOMPARE(page->posts().first().id, fresh);
    // The post from before the opening and the new one make 2; a count of 3 would mean the
    // anonymous post had been added.
    QVERIFY(page->stats() && page->stats()->posts == 2);
    QVERIFY(!lists(hidden));
    delete page;
}

// A follow and an unfollow made outside the page (a post's menu) move the open profile's
// follower count and turn every follow button of that user, not only the one tapped.
void ProfilePageTest::aFollowMadeElsewhereShowsEverywhere() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"relation-owner"_s), reader = makeUser(u"relation-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    signInAs(reader);
    QPointer<ProfilePage> page = openProfile(owner.id, 900);
    QVERIFY(page && page->stats());
    QCOMPARE(page->stats()->followers, 0);
    // A button outside the page, without a parent, sharing only the follow service with it. If it
    // and the page both change, the news has travelled through that service and not from one
    // widget to the other.
    auto button = std::make_unique<FollowButton>(
        owner.id, u"مالك"_s, FollowButton::Options{.follows = &test::processRoot().follows()});
    // The button has to know its starting state first; otherwise the later changes could not be
    // told from its first load.
    QVERIFY(waitFor([&] { return button->status() == u"not_following"_s; }));

    auto& follows = test::processRoot().follows();
    const auto followed = await(follows.sendFollowRequest(owner.id));
    QVERIFY(followed.value && followed.value->success);
    QVERIFY(waitFor([&] { return button->status() == u"accepted"_s; }, 15000));
    // The button, the follower count and the page's own follow status are waited for separately,
    // as they need not change at the same moment. The count goes from 0 to 1 here and back to 0
    // after the unfollow.
    QVERIFY(waitFor([&] { return page->stats() && page->stats()->followers == 1; }, 15000));
    QVERIFY(waitFor([&] { return page->followStatus() == u"accepted"_s; }, 15000));

    const auto unfollowed = await(follows.cancelFollow(owner.id));
    QVERIFY(unfollowed.value && unfollowed.value->success);
    QVERIFY(waitFor([&] { return button->status() == u"not_following"_s; }, 15000));
    QVERIFY(waitFor([&] { return page->stats() && page->stats()->followers == 0; }, 15000));
    QVERIFY(waitFor([&] { return page->followStatus() == u"not_following"_s; }, 15000));
    delete page;
}

// The page goes while its reads wait on the server, though the API it reads through stays:
// they end cancelled there, and nothing reads again for the page (the profile read would be
// tried again after a pause if its cancellation were taken for a failure).
void ProfilePageTest::closingThePageCancelsItsReads() {
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"close-owner"_s);
    const auto reader = makeUser(u"close-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    signInAs(reader);
    // What the sign-in started has ended: every read of the reader waiting below is the one
    // looked at.
    const auto idle = [] {
        return SupabaseService::instance().client().transport().inFlightCount() == 0;
    };
    // A single quiet moment could be the gap between two requests of one chain, so the transport
    // has to stay without requests for a full second.
    QVERIFY(waitFor([&] { return idle() && test::staysTrue(idle, 1s); }, 20000));
    test::SlowReads slow(harness, reader.id, 3000);
    QVERIFY(slow.marked());
    const ProfilePage::Options options = test::processProfileOptions(false);
    // Taken before the page exists, so that only cancellations from this point on are counted.
    const qint64 mark = slow.cancelledMark();
    QPointer<ProfilePage> page = new ProfilePage(owner.id, u"مالك"_s, options);
    // The page is deleted only once a read of it is waiting on the server. Deleted sooner, it
    // might have nothing in flight to cancel.
    QVERIFY(waitFor([&] { return slow.waiting() > 0; }, 20000));
    delete page;
    QVERIFY2(waitFor([&] { return slow.cancelledSince(mark, u"/rest/v1/profiles"_s) >= 1; }, 30000),
             "the server did not count the page's profile read as cancelled");
    QVERIFY(waitFor([&] { return slow.waiting() == 0; }, 10000));
    // Reaching zero once is not enough: a read tried again after a pause would show up as waiting
    // later, so the count must stay at zero for three seconds.
    QVERIFY(test::staysTrue([&] { return slow.waiting() == 0; }, 3s));
}

namespace {

// Wraps two calls with different results into one task type, so the test can start either by name;
// any name other than "stats" records a visit. The strings are taken by value because the
// coroutine outlives the expression that starts it. The API pointer is not owned and must stay
// valid until the task ends.
QCoro::Task<> callThrough(ProfilesApi* api, QString call, QString userId) {
    if (call == u"stats")
        co_await api->getProfileVisitorStats(userId);
    else
        co_await api->recordProfileVisit(userId);
}

} // namespace

// A call that reads a failure as "nothing to show" does not read its owner's going as one: it
// ends cancelled, and nothing after it runs for the page that went.
void ProfilePageTest::callsTakingAFailureForNothingEndWithTheirOwner_data() {
    QTest::addColumn<QString>("call");
    QTest::newRow("visitor counters") << u"stats"_s;
    QTest::newRow("visit") << u"visit"_s;
}

void ProfilePageTest::callsTakingAFailureForNothingEndWithTheirOwner() {
    QFETCH(QString, call);
    if (!hasBackend)
        QFAIL("no backend");
    const auto owner = makeUser(u"gone-owner-"_s + call);
    const auto reader = makeUser(u"gone-reader-"_s + call);
    QVERIFY(owner.valid() && reader.valid());
    signInAs(reader);
    // A bare QObject is enough as owner, since only its destruction matters here. The API made for
    // it is held by the test and outlives it, so the pending call ends because its owner went and
    // not because the API did.
    auto* page = new QObject;
    const std::unique_ptr<ProfilesApi> view = test::processRoot().profiles().ownedBy(page);
    const auto pending = test::start(callThrough(view.get(), call, owner.id));
    // Deleted right after the start, with no wait in between, so the call is still pending when
    // its owner goes.
    delete page;
    QVERIFY(pending->wait());
    // Both calls hide a refusal by the backend behind a normal result, so merely having ended
    // proves little; the task must report itself as cancelled.
    QVERIFY2(pending->cancelled(), qPrintable(pending->describe()));
}

// Uses no account. The missing-user page is shown in both themes and at two widths, then the page
// for an avatar post is built from a post that the backend does not hold.
void ProfilePageTest::notFoundPage() {
    for (const bool dark : {false, true}) {
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
        for (const int width : {500, 1280}) {
            auto* page = new UserNotFoundPage;
            page->resize(width, 800);
            page->show();
            QVERIFY(findByText(page, u"هذا المستخدم غير موجود"_s));
            // "العودة" on the first page shown leaves it in place.
            test::click(findByName(page, u"userNotFoundBack"_s));
            QVERIFY(page->isVisible());
            test::saveScreenshot(page, u"profile_not_found_"_s + QString::number(width) +
                                           (dark ? u"_dark"_s : u"_light"_s));
            delete page;
        }
    }
    // The loop ends on the dark theme, which is process-wide, so the light one is put back for
    // whatever follows.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    // A post made up on the device is shown without a card to act on.
    Post made;
    made.id = u"avatar-local"_s;
    made.content = u"قام أحمد بتحديث صورة ملفه الشخصي"_s;
    // With nothing but a textual id and some content, the post does not count as one stored by the
    // backend. That makes the page choose its read-only form, as the two checks on its children
    // confirm.
    QVERIFY(!AvatarPostPage::isBackedPost(made));
    AvatarPostPage avatarPage(made, &test::processRoot().cards(), test::processRoot().profiles());
    QVERIFY(findByName(&avatarPage, u"avatarPostReadOnly"_s));
    QVERIFY(!findByName(&avatarPage, u"avatarPostCard"_s));
}

} // namespace halvio

// Stands outside the namespace, hence the qualified class name. The .moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
HALVIO_TEST_MAIN(halvio::ProfilePageTest)
#include "profile_page_test.moc"
