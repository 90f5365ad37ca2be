// The identity views: names, initials and genders from profile rows, the faces of the glowing
// avatar, the batched story answers, the badges row, and the avatars that read the profile
// cache and the own row against the local backend.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/profiles/identity/app_bar_avatar.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/glowing_avatar.h"
#include "app/profiles/identity/identity_rules.h"
#include "app/profiles/identity/plain_avatar.h"
#include "app/profiles/identity/profile_avatar.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "app/profiles/identity/user_skeleton.h"
#include "app/profiles/identity/username_with_actions.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "tests/app/profiles/profiles_test_session.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

// Covers the identity code in two layers. The rule, widget and theme slots compare results
// directly and need no server; the story slots replace the lookup with a lambda that counts its
// calls, on a service whose client points at a dead local port. The last two slots create users on
// the harness, sign one in and wait for real rows. They sign in through the process-wide
// SupabaseService, and the theme is process-wide too, so both outlast the slot that changes them.
class IdentityTest : public QObject {
    Q_OBJECT

private:
    // Filled once by initTestCase() and shared by the slots that create users, so it has to live
    // as long as the test object.
    test::BackendHarness harness;
    // Stays false until initTestCase() has a session. The slots that depend on it then fail with
    // QFAIL and are not skipped, so a missing fixture shows up in the result.
    bool hasBackend = false;

    void signInAs(const test::BackendHarness::User& user) {
        // Signs in the process-wide client, so anything built on SupabaseService::instance() acts
        // as this user until the next sign-in.
        HALVIO_SIGN_IN(SupabaseService::instance().client(), user);
    }

private Q_SLOTS:
    void initTestCase();

    void namesInitialsAndGenders_data();
    void namesInitialsAndGenders();
    void glowingAvatarFaces_data();
    void glowingAvatarFaces();
    void plainAvatarDefaults();
    void storyAnswersAreBatchedAndKept();
    void storyRingsLeaveOutBlockedAndMuted();
    void usernameRow_data();
    void usernameRow();
    void skeletonColoursFollowTheTheme();

    void profileAvatarFetchesOncePerUser();
    void appBarAvatarReadsTheOwnRow();
};

void IdentityTest::initTestCase() {
    hasBackend = test::startProfilesSession(harness);
    // An invalid harness passes, which lets the slots without a backend run. A valid harness that
    // gave no session fails here, and Qt Test then runs none of the slots.
    QVERIFY(!harness.valid() || hasBackend);
}

// The first three columns are the row's name fields and storedGender is the separate stored text;
// the last two are the expected results. An empty expected gender means that neither the stored
// text nor the name decides it.
void IdentityTest::namesInitialsAndGenders_data() {
    QTest::addColumn<QString>("fullName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("storedGender");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<QString>("gender");
    // The word layla ends like sara in the next row, yet male is expected here, so the guess must
    // not rest on the first word's ending. The outer spaces must not cost an initial either.
    QTest::newRow("full name first, two words")
        << u"  layla hassan "_s << u"x"_s << u""_s << u""_s << u"LH"_s << u"male"_s;
    QTest::newRow("name when full name blank")
        << u"   "_s << u"sara"_s << u""_s << u""_s << u"S"_s << u"female"_s;
    QTest::newRow("username last") << u""_s << u""_s << u"omar_n"_s << u""_s << u"O"_s << u"male"_s;
    // A split at each space gives ali, an empty part and hassan. The expected A, not AH, fixes
    // that the empty second part adds no initial and that the third part is not used instead.
    QTest::newRow("two spaces: first word only")
        << u""_s << u"ali  hassan"_s << u""_s << u""_s << u"A"_s << u"male"_s;
    // Only the first letters of the first two words count; the third word adds nothing.
    QTest::newRow("three words: two initials")
        << u""_s << u"محمد علي حسن"_s << u""_s << u""_s << u"مع"_s << u""_s;
    QTest::newRow("ends in ah") << u""_s << u"Farah"_s << u""_s << u""_s << u"F"_s << u"female"_s;
    QTest::newRow("ends in taa marbuta")
        << u""_s << u"فاطمة"_s << u""_s << u""_s << u"ف"_s << u"female"_s;
    QTest::newRow("ends in i: no guess") << u""_s << u"Hadi"_s << u""_s << u""_s << u"H"_s << u""_s;
    // The text female contains male, so a substring test that looks for male first would get this
    // row wrong.
    QTest::newRow("female contains male")
        << u""_s << u"Sam"_s << u""_s << u"female"_s << u"S"_s << u"female"_s;
    QTest::newRow("capital F") << u""_s << u"Sam"_s << u""_s << u"F"_s << u"S"_s << u"female"_s;
    // The name ends like sara, which is guessed as female, so this row shows that the stored value
    // wins over the guess.
    QTest::newRow("arabic male") << u""_s << u"Rana"_s << u""_s << u"ذكر"_s << u"R"_s << u"male"_s;
    // Sami ends in i, which gives no guess (see Hadi above), so female can only come from the
    // stored spelling.
    QTest::newRow("arabic female without hamza")
        << u""_s << u"Sami"_s << u""_s << u"انثى"_s << u"S"_s << u"female"_s;
    QTest::newRow("unknown stored text: guess")
        << u""_s << u"Ahmad"_s << u""_s << u"other"_s << u"A"_s << u""_s;
    // This emoji is several code points held together by a joiner. Taking one QChar would cut a
    // surrogate pair in half, so the initial has to be the whole visible character, followed by
    // the C of coder.
    QTest::newRow("emoji is one character")
        << u""_s << u"👩🏽‍💻 coder"_s << u""_s << u""_s << u"👩🏽‍💻C"_s << u""_s;
    QTest::newRow("empty") << u""_s << u""_s << u""_s << u""_s << u""_s << u""_s;
}

// Sends the three name fields through displayName() and passes its result to both initials() and
// gender(). The chosen name is not compared by itself: picking the wrong field shows up as a wrong
// initial, as in the row where full_name is blank and sara must give S.
void IdentityTest::namesInitialsAndGenders() {
    QFETCH(QString, fullName);
    QFETCH(QString, name);
    QFETCH(QString, username);
    QFETCH(QString, storedGender);
    QFETCH(QString, initials);
    QFETCH(QString, gender);
    const QJsonObject row{{u"full_name"_s, fullName}, {u"name"_s, name}, {u"username"_s, username}};
    const QString display = IdentityRules::displayName(row);
    QCOMPARE(IdentityRules::initials(display), initials);
    QCOMPARE(IdentityRules::gender(storedGender, display), gender);
}

// The expected face travels as an int because the column is declared as int; the test casts face()
// the same way before comparing.
void IdentityTest::glowingAvatarFaces_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("gender");
    QTest::addColumn<bool>("story");
    QTest::addColumn<int>("face");
    QTest::newRow("female without picture")
        << u""_s << u"female"_s << false << int(GlowingAvatar::Face::Female);
    QTest::newRow("male without picture, story")
        << u""_s << u"male"_s << true << int(GlowingAvatar::Face::Male);
    QTest::newRow("no gender: default picture")
        << u""_s << u""_s << false << int(GlowingAvatar::Face::DefaultPicture);
    QTest::newRow("other gender ignored")
        << u""_s << u"other"_s << false << int(GlowingAvatar::Face::DefaultPicture);
    // Not an http(s) address: the picture fails at once and the default picture stands in.
    QTest::newRow("refused address") << u"file:///etc/passwd"_s << u"female"_s << false
                                     << int(GlowingAvatar::Face::DefaultPicture);
}

// Builds one avatar per row and checks it shown, hidden and shown again, since the pulse has to
// follow visibility as well as the story flag.
void IdentityTest::glowingAvatarFaces() {
    QFETCH(QString, address);
    QFETCH(QString, gender);
    QFETCH(bool, story);
    QFETCH(int, face);
    QWidget host;
    // The host owns the avatar as its child, so it is not deleted here.
    auto* avatar = new GlowingAvatar(address, u"AB"_s, 30, story, gender, &host);
    host.show();
    QCOMPARE(int(avatar->face()), face);
    QCOMPARE(avatar->isPulsing(), story);
    // The pulse is moving while this runs, so only its range can be checked. Without a story the
    // strength has to be exactly 0.
    if (story) {
        QVERIFY(avatar->ringStrength() >= 0.5 && avatar->ringStrength() <= 1.0);
    } else {
        QCOMPARE(avatar->ringStrength(), 0.0);
    }
    // Hidden avatars stop pulsing; the ring comes back with the avatar.
    host.hide();
    QVERIFY(!avatar->isPulsing());
    host.show();
    QCOMPARE(avatar->isPulsing(), story);
    // The argument 30 gives a 64 pixel square, twice 30 plus 4. Rows with and without a story
    // expect the same size, so a ring appearing must not move the layout.
    QCOMPARE(avatar->size(), QSize(64, 64));
    QString tag = QString::fromUtf8(QTest::currentDataTag());
    // The tag becomes part of a file name, so each run of other characters turns into one
    // underscore: "male without picture, story" ends in picture_story.
    tag.replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"_"_s);
    test::saveScreenshot(&host, u"identity_glowing_"_s + tag);
}

void IdentityTest::plainAvatarDefaults() {
    // The avatar comes back without a parent, so the test takes ownership. The address points at a
    // local port where no picture is expected, and the checks need only the colour and the size:
    // 20 gives 40 × 40.
    std::unique_ptr<PlainAvatar> withPicture(
        AvatarHelper::buildAvatar(u"https://127.0.0.1:1/a.png"_s, 20));
    QCOMPARE(withPicture->background(), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(withPicture->size(), QSize(40, 40));
    // Two spaces count as no address at all, which also selects the lighter background.
    std::unique_ptr<PlainAvatar> without(AvatarHelper::buildAvatar(u"  "_s, 15));
    QCOMPARE(without->background(), QColor(0xF5, 0xF5, 0xF5));
    QVERIFY(!without->hasAddress());
    // A colour passed in takes the place of the default that an empty address would get.
    std::unique_ptr<PlainAvatar> tinted(AvatarHelper::buildAvatar({}, 15, QColor(Qt::red)));
    QCOMPARE(tinted->background(), QColor(Qt::red));
}

void IdentityTest::storyAnswersAreBatchedAndKept() {
    // The lookup captures these three by reference. They are declared before the cache and are
    // therefore destroyed after it.
    QStringList asked;
    int calls = 0;
    bool fail = false;
    // A session of its own that never reaches a backend: the lookups are the test's.
    supabase::SupabaseClient offline(u"http://127.0.0.1:9"_s, u"key"_s);
    SupabaseService session(offline);
    StoryRingCache::Options options;
    // Far longer than the test runs, so no answer expires by itself and a new read has to come
    // from invalidate().
    options.ttlMs = 60'000;
    options.batchSize = 3;
    // The ids are taken by value and live in the coroutine's own frame. The answer is u1 and u4
    // whatever was asked, so u2 has to be stored as having no story simply because it is absent.
    options.lookup = [&](QStringList ids) -> QCoro::Task<QSet<QString>> {
        ++calls;
        asked += ids;
        if (fail)
            throw std::runtime_error("offline");
        co_return QSet<QString>{u"u1"_s, u"u4"_s};
    };
    StoryRingCache cache(session, options);
    QSignalSpy updated(&cache, &StoryRingCache::updated);
    // Unknown: false at once, asked for later.
    for (const QString& id : {u"u1"_s, u"u2"_s, u"u3"_s, u"u4"_s, u"u1"_s})
        QVERIFY(!cache.hasActiveStory(id));
    // The fifth question repeats u1, so the list stops at four only if an id that is already
    // waiting is not queued again.
    QVERIFY(test::waitFor([&] { return asked.size() == 4; }));
    // Four ids, batches of three: two reads, each id once.
    QCOMPARE(calls, 2);
    QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), 4);
    // How many signals the two reads give is left open; one is enough for a redraw.
    QVERIFY(updated.count() >= 1);
    QVERIFY(cache.hasActiveStory(u"u1"_s));
    QVERIFY(!cache.hasActiveStory(u"u2"_s));
    QVERIFY(cache.hasActiveStory(u"u4"_s));
    // Redraws within the time to live read nothing.
    for (int i = 0; i < 50; ++i)
        cache.hasActiveStory(u"u1"_s);
    // The 200 ms give a read that was queued by the redraws time to show itself.
    QVERIFY(test::staysTrue([&] { return calls == 2; }, std::chrono::milliseconds(200)));
    // A failed read counts as no story, and is not an error for the avatar.
    fail = true;
    cache.invalidate();
    QVERIFY(!cache.hasActiveStory(u"u1"_s));
    // The third call proves that invalidate() dropped the stored answer for u1, because within the
    // time to live it would not have been asked again.
    QVERIFY(test::waitFor([&] { return calls == 3; }));
    QVERIFY(test::waitFor([&] { return !cache.hasActiveStory(u"u1"_s) && calls == 3; }));
}

// Asks about a blocked, a muted and an ordinary user through a lookup that says yes to all of
// them.
void IdentityTest::storyRingsLeaveOutBlockedAndMuted() {
    if (!hasBackend)
        QFAIL("needs the backend fixture's client");
    int calls = 0;
    StoryRingCache::Options options;
    // Every id asked for is reported as having a story, so a false answer for the blocked or muted
    // user can only come from the cache's own filter.
    options.lookup = [&](QStringList ids) -> QCoro::Task<QSet<QString>> {
        ++calls;
        co_return QSet<QString>(ids.begin(), ids.end());
    };
    supabase::SupabaseClient offline(u"http://127.0.0.1:9"_s, u"key"_s);
    SupabaseService service(offline);
    // Its first state (signed out, caches cleared) comes before the test's blocks and mutes.
    QCoreApplication::processEvents();
    StoryRingCache cache(service, options);
    const QString blocked = u"blocked-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString muted = u"muted-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString shown = u"shown-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A copy is changed and set as a whole, so the change goes through the notifier. The same copy
    // is used at the end to take the id out again.
    auto blockedSet = service.blockedUserIdsNotifier.value();
    blockedSet.insert(blocked);
    service.blockedUserIdsNotifier.set(blockedSet);
    service.contentMutedUserIdsCache[u"stories"_s].insert(muted);
    cache.hasActiveStory(blocked);
    cache.hasActiveStory(muted);
    cache.hasActiveStory(shown);
    // Waiting for the ordinary user comes first: before the read is done all three answers are
    // false, and the two checks below would prove nothing.
    QVERIFY(test::waitFor([&] { return cache.hasActiveStory(shown); }));
    QVERIFY(!cache.hasActiveStory(blocked));
    QVERIFY(!cache.hasActiveStory(muted));
    QCOMPARE(calls, 1);
    blockedSet.remove(blocked);
    service.blockedUserIdsNotifier.set(blockedSet);
    service.contentMutedUserIdsCache[u"stories"_s].remove(muted);
}

void IdentityTest::usernameRow_data() {
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("gold");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("more");
    QTest::newRow("plain") << false << false << false << false;
    QTest::newRow("gold only") << false << true << false << true;
    QTest::newRow("both, compact") << true << true << true << true;
    QTest::newRow("verified, no more") << true << false << false << false;
}

// Checks the optional parts one by one, then clicks the more button and looks at which screen was
// asked for.
void IdentityTest::usernameRow() {
    QFETCH(bool, verified);
    QFETCH(bool, gold);
    QFETCH(bool, compact);
    QFETCH(bool, more);
    QWidget host;
    UsernameWithActions::Options options;
    options.verified = verified;
    options.gold = gold;
    options.compact = compact;
    options.showMore = more;
    options.badgeSize = 14;
    auto* row = new UsernameWithActions(u"ليلى حسن"_s, u"user-1"_s, options, &host);
    host.show();
    // A badge that is off must not exist at all; finding it hidden would fail this check too.
    QCOMPARE(test::findByName(row, u"verifiedBadge"_s) != nullptr, verified);
    QCOMPARE(test::findByName(row, u"goldVerifiedBadge"_s) != nullptr, gold);
    QCOMPARE(row->moreButton() != nullptr, more);
    QCOMPARE(row->layout()->spacing(), compact ? 4 : 6);
    // Without the button, moreButton() is null and the rest would dereference it.
    if (!more)
        return;
    QCOMPARE(row->moreButton()->toolTip(), u"المزيد"_s);
    QCOMPARE(row->moreButton()->minimumSize(), compact ? QSize(20, 20) : QSize(24, 24));
    test::RecordingScreens screens;
    // Attached after the row was built, so the row has to look for its opener when it is clicked,
    // not when it is constructed.
    ScreenOpener::attach(&host, &screens);
    test::click(row->moreButton());
    // Exactly one screen is opened, for the user's id; the name travels separately and is checked
    // next.
    QCOMPARE(screens.seen, QStringList{u"badges user-1"_s});
    QCOMPARE(screens.lastName, u"ليلى حسن"_s);
}

void IdentityTest::skeletonColoursFollowTheTheme() {
    // Expects the light theme to be active already, which is why the slot puts it back before it
    // ends.
    UserSkeleton light;
    QCOMPARE(light.baseColor(), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(light.highlightColor(), QColor(0xF5, 0xF5, 0xF5));
    light.resize(500, light.sizeHint().height());
    light.show();
    QVERIFY(light.isAnimating());
    test::saveScreenshot(&light, u"identity_user_skeleton_light"_s);
    AppTheme::apply(*qApp, AppTheme::getDarkTheme(u"default"_s));
    // Built after the switch, so its colours are those of the dark theme.
    UserSkeleton dark;
    QCOMPARE(dark.baseColor(), QColor(0x3A, 0x3B, 0x3C));
    QCOMPARE(dark.highlightColor(), QColor(0x0B, 0x0B, 0x0B));
    dark.resize(500, dark.sizeHint().height());
    dark.show();
    test::saveScreenshot(&dark, u"identity_user_skeleton_dark"_s);
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    light.hide();
    QVERIFY(!light.isAnimating());
}

void IdentityTest::profileAvatarFetchesOncePerUser() {
    if (!hasBackend)
        QFAIL("needs the backend fixture");
    // Two accounts, so that the row the avatar reads belongs to someone other than the signed-in
    // user.
    const auto viewer = harness.createUser(u"avatar-viewer"_s, {{u"name"_s, u"مشاهد"_s}});
    const auto owner = harness.createUser(u"avatar-owner"_s, {{u"name"_s, u"Farah Nader"_s}});
    QVERIFY(viewer.valid() && owner.valid());
    harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + owner.id,
                      QJsonObject{{u"gender"_s, u"أنثى"_s}});
    signInAs(viewer);
    AccountsApi accounts(SupabaseService::instance());
    StoryRingCache::Options storyOptions;
    // Answers without a story and without a request, which leaves the profile row as the only
    // thing read here.
    storyOptions.lookup = [](QStringList) -> QCoro::Task<QSet<QString>> { co_return {}; };
    StoryRingCache stories(SupabaseService::instance(), storyOptions);
    ProfileAvatar::Options options{accounts, &stories};

    const QString fallback = u"https://127.0.0.1:1/fallback.png"_s;
    ProfileAvatar first(owner.id, 24, fallback, options);
    // Before the row arrives: the first character of the id, the fallback picture.
    QCOMPARE(first.glowingAvatar()->initials(), owner.id.left(1));
    QCOMPARE(first.glowingAvatar()->address(), fallback);
    // The list is static and shared by the avatars of the process, but the owner was created just
    // above, so the id can only have come from this avatar.
    QVERIFY(ProfileAvatar::requestedIds().contains(owner.id));
    QVERIFY(
        test::waitFor([&] { return accounts.profileCache().value().contains(owner.id); }, 15000));
    QCOMPARE(first.glowingAvatar()->initials(), u"FN"_s);
    QCOMPARE(first.glowingAvatar()->gender(), u"female"_s);
    // No picture in the row: the fallback stays until the cache has one.
    QCOMPARE(first.glowingAvatar()->address(), fallback);

    // Another avatar of the same user fetches nothing: the cache entry is replaced by hand and
    // must survive, which a second fetch would undo.
    auto cache = accounts.profileCache().value();
    UserProfile changed = cache.value(owner.id);
    changed.avatarUrl = u"https://127.0.0.1:1/new.png"_s;
    cache.insert(owner.id, changed);
    accounts.profileCache().set(cache);
    // No wait in between: an avatar that is already built has to follow the cache as soon as it is
    // set.
    QCOMPARE(first.glowingAvatar()->address(), changed.avatarUrl);
    ProfileAvatar second(owner.id, 24, fallback, options);
    QCOMPARE(second.glowingAvatar()->address(), changed.avatarUrl);
    // The owner's row has no picture, so a second fetch would empty the address again; 300 ms
    // leave it time to arrive.
    QVERIFY(test::staysTrue(
        [&] {
            return accounts.profileCache().value().value(owner.id).avatarUrl == changed.avatarUrl;
        },
        std::chrono::milliseconds(300)));
}

void IdentityTest::appBarAvatarReadsTheOwnRow() {
    if (!hasBackend)
        QFAIL("needs the backend fixture");
    const auto user = harness.createUser(u"appbar"_s, {{u"name"_s, u"نور الهدى"_s}});
    QVERIFY(user.valid());
    signInAs(user);
    StoryRingCache::Options storyOptions;
    storyOptions.lookup = [](QStringList) -> QCoro::Task<QSet<QString>> { co_return {}; };
    StoryRingCache stories(SupabaseService::instance(), storyOptions);
    AppBarAvatar::Options options;
    options.stories = &stories;
    supabase::SupabaseClient& client = SupabaseService::instance().client();
    AppBarAvatar own(user.id, client, options);
    // No events have been processed since construction, so the answer to the read cannot have been
    // handled yet.
    QVERIFY(own.isLoading());
    QVERIFY(test::waitFor([&] { return !own.isLoading(); }, 15000));
    QCOMPARE(own.displayName(), u"نور الهدى"_s);
    QCOMPARE(own.glowingAvatar()->initials(), u"نا"_s);
    // The row has no picture and the test stores no gender, so this is the same outcome as the "no
    // gender" row of the face table.
    QCOMPARE(int(own.glowingAvatar()->face()), int(GlowingAvatar::Face::DefaultPicture));

    // Another id without a row: the placeholder name.
    AppBarAvatar unknown(QUuid::createUuid().toString(QUuid::WithoutBraces), client, options);
    // A read that finds no row must still end the loading state, otherwise this wait runs out.
    QVERIFY(test::waitFor([&] { return !unknown.isLoading(); }, 15000));
    QCOMPARE(unknown.displayName(), u"مستخدم"_s);
}

} // namespace halvio

// The macro stands outside the namespace and needs the qualified name. The moc file is included
// below because a Q_OBJECT class defined in a .cpp file needs its generated code in the same
// translation unit.
HALVIO_TEST_MAIN(halvio::IdentityTest)
#include "identity_test.moc"
