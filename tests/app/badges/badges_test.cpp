// The level table, the medals kept on the device, the verification marks and their dialogs, and
// names with their levels: the counts read once per person, no badge until they arrive or when
// they fail, long and direction-overriding names cut while the marks stay whole.
#include "app/badges/gold_verified_badge.h"
#include "app/badges/interactive_gold_verified_badge.h"
#include "app/badges/interactive_verified_badge.h"
#include "app/badges/level_counts.h"
#include "app/badges/local_awards_store.h"
#include "app/badges/user_level_badge.h"
#include "app/badges/user_level_system.h"
#include "app/badges/user_name_with_level.h"
#include "app/badges/verified_badge.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/dialog.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio {

// The tests of the level table, the stored medals and the tooltips work on values alone, while
// those of the dialogs and names show real widgets and wait for them. The last test also writes
// rows to the backend through the harness and reads them as a signed-in user. The default locale
// is shared by the whole process, so the slots that switch it to English set it back to Arabic at
// their end.
class BadgesTest : public QObject {
    Q_OBJECT

private:
    test::BackendHarness harness;
    // Built from the harness, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    test::SignedInPool users{harness, u"badges"_s};

    // Searches all the application's widgets, so a dialog is found whichever parent it has. A
    // closed dialog can exist for a while before it is deleted, hence the visibility check. The
    // null result lets callers poll both for its appearance and for its disappearance.
    QWidget* visibleDialog(const QString& name) {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        return nullptr;
    }

private Q_SLOTS:
    // Runs once before the other slots, so the store's backend and the Arabic locale are in place
    // before a test takes a user or builds a widget.
    void initTestCase() {
        SecureStore::useInMemoryBackend();
        QLocale::setDefault(QLocale(QLocale::Arabic));
    }

    void levelsFromCounts_data() {
        QTest::addColumn<qint64>("followers");
        QTest::addColumn<qint64>("posts");
        QTest::addColumn<qint64>("views");
        QTest::addColumn<int>("level");
        QTest::newRow("nothing") << 0LL << 0LL << 0LL << int(UserLevel::Newbie);
        // The minima are inclusive: 10 followers, 5 posts and 100 views are just enough. The next
        // row takes one post away and falls back to newbie.
        QTest::newRow("beginner exactly") << 10LL << 5LL << 100LL << int(UserLevel::Beginner);
        QTest::newRow("one post short") << 10LL << 4LL << 100LL << int(UserLevel::Newbie);
        // The level is the highest one whose three minima are all met, so a billion views cannot
        // make up for one missing follower: the next level starts at 100.
        QTest::newRow("held back by followers")
            << 99LL << 1000LL << 1000000000LL << int(UserLevel::Beginner);
        // With 30 posts the intermediate level's 25 are passed but the next level's minimum is
        // not, whatever the followers and views would allow.
        QTest::newRow("weakest count limits")
            << 5000LL << 30LL << 200000LL << int(UserLevel::Intermediate);
        QTest::newRow("legend") << 1000000LL << 1000LL << 10000000LL << int(UserLevel::Legend);
        // Together with the row above, this fixes the legend's follower minimum at exactly
        // 1000000.
        QTest::newRow("one follower short of legend")
            << 999999LL << 1000LL << 10000000LL << int(UserLevel::Celebrity);
        // Counts below the lowest minima still give the first level, so the function has an answer
        // for bad input too.
        QTest::newRow("negative") << -1LL << 0LL << 0LL << int(UserLevel::Newbie);
    }
    void levelsFromCounts() {
        QFETCH(qint64, followers);
        QFETCH(qint64, posts);
        QFETCH(qint64, views);
        QFETCH(int, level);
        QCOMPARE(int(UserLevelSystem::calculateUserLevel(followers, posts, views)), level);
    }

    // Progress is the part of the way between the follower minima of a level and the next. For a
    // beginner these are 10 and 100, so 55 followers give (55 - 10) / (100 - 10) = 0.5, and 99
    // give 89 / 90. Posts and views play no part.
    void progressTowardsTheNextLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<qint64>("followers");
        QTest::addColumn<double>("progress");
        QTest::newRow("half way") << int(UserLevel::Beginner) << 55LL << 0.5;
        // The formula gives (5 - 10) / 90, a negative number, which has to be clamped. QCOMPARE
        // compares doubles relative to their size, so the expected 0.0 must be hit exactly.
        QTest::newRow("below the level clamps") << int(UserLevel::Beginner) << 5LL << 0.0;
        QTest::newRow("at the next") << int(UserLevel::Beginner) << 100LL << 1.0;
        QTest::newRow("past the next") << int(UserLevel::Beginner) << 5000LL << 1.0;
        // The highest level has no next one to measure against, so it counts as complete even with
        // 0 followers.
        QTest::newRow("legend any") << int(UserLevel::Legend) << 0LL << 1.0;
        QTest::newRow("99 followers") << int(UserLevel::Beginner) << 99LL << 89.0 / 90.0;
    }
    void progressTowardsTheNextLevel() {
        QFETCH(int, level);
        QFETCH(qint64, followers);
        QFETCH(double, progress);
        QCOMPARE(UserLevelSystem::calculateProgress(UserLevel(level), followers), progress);
    }

    void levelTableShape() {
        QCOMPARE(*UserLevelSystem::getNextLevel(UserLevel::Newbie), UserLevel::Beginner);
        // The highest level answers with an empty value, so callers must test the result before
        // they dereference it.
        QVERIFY(!UserLevelSystem::getNextLevel(UserLevel::Legend));
        QCOMPARE(UserLevelSystem::levelNumber(UserLevel::Celebrity), 7);
        QCOMPARE(UserLevelSystem::getLevelInfo(UserLevel::Celebrity).iconPath,
                 u"assets/Levels icon svg/نجم صاعد.svg"_s);
        // Every level's picture is among the application's resources.
        for (int i = 0; i < UserLevelSystem::kLevelCount; ++i)
            QVERIFY2(QFile::exists(UserLevelSystem::iconResource(UserLevel(i))),
                     qPrintable(UserLevelSystem::iconResource(UserLevel(i))));
        // All three minima must rise strictly from level to level. If two neighbours had the same
        // follower minimum, calculateProgress would have a span of 0 to divide by.
        for (int i = 1; i < UserLevelSystem::kLevelCount; ++i) {
            const auto& low = UserLevelSystem::getLevelInfo(UserLevel(i - 1));
            const auto& high = UserLevelSystem::getLevelInfo(UserLevel(i));
            QVERIFY(high.minFollowers > low.minFollowers && high.minPosts > low.minPosts &&
                    high.minViews > low.minViews);
        }
    }

    void storedMedalsAndStatistics_data() {
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<QList<int>>("ids");
        // An entry counts only if the whole text is a valid number: 6x is dropped rather than read
        // as 6, and 0 is not a medal id.
        QTest::newRow("bad entries")
            << QStringList{u"6"_s, u"abc"_s, u"0"_s, u"6x"_s} << QList<int>{6};
        // The first appearance decides the place and repeats are dropped, so 3, 1, 3 gives 3, 1;
        // the ids are not sorted.
        QTest::newRow("order and repeats")
            << QStringList{u"3"_s, u"1"_s, u"3"_s} << QList<int>{3, 1};
        // Manager and founder come only from the backend.
        QTest::newRow("manager and founder")
            << QStringList{u"7"_s, u"8"_s, u"2"_s} << QList<int>{2};
    }
    void storedMedalsAndStatistics() {
        QFETCH(QStringList, granted);
        QFETCH(QList<int>, ids);
        // A fresh id per row gives each its own key in the preference store, so medals from one
        // row cannot leak into the next.
        const QString user = QUuid::createUuid().toString(QUuid::WithoutBraces);
        PreferenceStore::instance().setStringList(LocalAwardsStore::medalsKey(user), granted);
        QCOMPARE(LocalAwardsStore::getGrantedMedalIds(user), ids);
        // Granting succeeds also when the medal is already stored, but must not add it twice. In
        // the first row the single 6 stays single; in the other two the count goes from 0 to 1.
        QVERIFY(LocalAwardsStore::grantMedalLocally(user, 6));
        QCOMPARE(PreferenceStore::instance()
                     .getStringList(LocalAwardsStore::medalsKey(user))
                     ->count(u"6"_s),
                 granted.count(u"6"_s) > 0 ? granted.count(u"6"_s) : 1);
    }

    void unreadableStatisticsGiveDefaults_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not json") << u"not json"_s;
        QTest::newRow("a text value") << u"{\"followers\":\"abc\"}"_s;
        QTest::newRow("an array") << u"[1,2]"_s;
    }
    void unreadableStatisticsGiveDefaults() {
        QFETCH(QString, stored);
        const QString user = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Checked before anything is written: an unknown user gets the defaults and has no update
        // time, so callers can tell defaults from saved figures.
        QCOMPARE(LocalAwardsStore::getUserStats(user), LocalAwardsStore::_defaultStats());
        QVERIFY(!LocalAwardsStore::getLastStatsUpdate(user));
        // Writes past setUserStats to plant text which that method would not produce. Reading it
        // must fall back to the defaults instead of failing.
        PreferenceStore::instance().setString(LocalAwardsStore::_statsKey(user), stored);
        QCOMPARE(LocalAwardsStore::getUserStats(user), LocalAwardsStore::_defaultStats());
        LocalAwardsStore::Stats s{{u"followers"_s, 25}, {u"posts"_s, 3}};
        // Saving replaces the unreadable text. The figures come back exactly as given, with no
        // default entries mixed in, and an update time now exists.
        QVERIFY(LocalAwardsStore::setUserStats(user, s));
        QCOMPARE(LocalAwardsStore::getUserStats(user), s);
        QVERIFY(LocalAwardsStore::getLastStatsUpdate(user));
    }

    void markTooltips_data() {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("gold");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tooltip");
        // A null name is replaced by a general subject, while a given name opens the sentence
        // itself.
        QTest::newRow("blue ar no name")
            << true << false << QString() << u"هذا المستخدم هنا شارة تحقق\nانقر لمعرفة المزيد"_s;
        QTest::newRow("blue en no name")
            << false << false << QString()
            << u"هذا المستخدم here are verified\nClick to learn more"_s;
        QTest::newRow("gold ar named")
            << true << true << u"سارة"_s << u"سارة لديه شارة التحقق الذهبية\nانقر لمعرفة المزيد"_s;
        QTest::newRow("gold en empty name")
            << false << true << u""_s << u" has gold verification\nClick to learn more"_s;
    }
    void markTooltips() {
        QFETCH(bool, arabic);
        QFETCH(bool, gold);
        QFETCH(QString, name);
        QFETCH(QString, tooltip);
        // Set before the badge is built, because the tooltip takes its language from the default
        // locale.
        QLocale::setDefault(QLocale(arabic ? QLocale::Arabic : QLocale::English));
        std::unique_ptr<InteractiveVerifiedBadge> badge;
        if (gold)
            badge = std::make_unique<InteractiveGoldVerifiedBadge>(14, name, u"u1"_s);
        else
            badge = std::make_unique<InteractiveVerifiedBadge>(14, name, u"u1"_s);
        QCOMPARE(badge->toolTip(), tooltip);
        QCOMPARE(VerifiedBadge::_getDefaultTooltip(),
                 arabic ? u"حساب موثق\nهذا الحساب تم التحقق من هويته من قبل فريقنا"_s
                        : u"Verified Account\nThis account has been verified by our team"_s);
        // Comes after the tooltip checks: _getDefaultTooltip also reads the locale, and an earlier
        // reset would give the Arabic text in the English rows.
        QLocale::setDefault(QLocale(QLocale::Arabic));
        // The plain marks draw in the given colour, else their own.
        QCOMPARE(VerifiedBadge(12).color(), QColor::fromRgba(0xFF1877F2));
        QCOMPARE(GoldVerifiedBadge(12).color(), QColor::fromRgba(0xFFDAA520));
        QCOMPARE(VerifiedBadge(12, Qt::green).color(), QColor(Qt::green));
    }

    // Both dialogs, in both languages, lead to the verification screen.
    void dialogsOpenTheVerificationScreen_data() {
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("gold");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::newRow("blue ar") << true << false << u"حساب موثق"_s << u"طلب التوثيق"_s;
        QTest::newRow("blue en") << false << false << u"Verified Account"_s
                                 << u"Request Verification"_s;
        QTest::newRow("gold ar") << true << true << u"حساب موثق ذهبي"_s << u"طلب التوثيق الذهبي"_s;
        QTest::newRow("gold en") << false << true << u"Gold Verified Account"_s
                                 << u"Request Gold Verification"_s;
    }
    void dialogsOpenTheVerificationScreen() {
        QFETCH(bool, arabic);
        QFETCH(bool, gold);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QLocale::setDefault(QLocale(arabic ? QLocale::Arabic : QLocale::English));
        QWidget host;
        host.resize(500, 760);
        auto* layout = new QHBoxLayout(&host);
        InteractiveVerifiedBadge* badge =
            gold ? new InteractiveGoldVerifiedBadge(16, u"سارة"_s, u"u1"_s, &host)
                 : new InteractiveVerifiedBadge(16, u"سارة"_s, u"u1"_s, &host);
        layout->addWidget(badge);
        test::RecordingScreens screens;
        // Attached to the host before the click, so that the request made from the dialog reaches
        // the recorder instead of a real screen.
        ScreenOpener::attach(&host, &screens);
        host.show();
        QTest::mouseClick(badge, Qt::LeftButton);
        QWidget* info = nullptr;
        // The dialog appears some time after the click. The lambda stores the widget it finds, so
        // info is set once the wait succeeds.
        QVERIFY(test::waitFor([&] { return (info = visibleDialog(u"verificationInfo"_s)); }));
        QCOMPARE(test::findByName<QLabel>(info, u"verificationInfoTitle"_s)->text(), title);
        test::saveScreenshot(&host,
                             u"badges_dialog_"_s +
                                 QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        auto* request = test::findByName<QPushButton>(info, u"verificationInfoRequest"_s);
        QCOMPARE(request->text(), action);
        QTest::mouseClick(request, Qt::LeftButton);
        // The request must close the dialog as well as open the screen. Comparing the whole list
        // below also catches a screen opened twice.
        QVERIFY(test::waitFor([&] { return !visibleDialog(u"verificationInfo"_s); }));
        QCOMPARE(screens.seen, QStringList{u"verify"_s});
        QLocale::setDefault(QLocale(QLocale::Arabic));
    }

    // Without counts the badge's place is kept empty; a given level shows at once and asks
    // nothing; the more button opens the person's badges.
    void nameWithLevelLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"ليلى حسن"_s;
        // A name this long must neither widen the row nor push the marks out of it.
        QTest::newRow("ten thousand characters") << QString(10000, u'ن');
        // U+202E forces the text after it to run right to left. Left open in a name, it could also
        // reorder what is drawn next to it.
        QTest::newRow("direction override") << u"\u202Eabc مرحبا"_s;
    }
    void nameWithLevelLayout() {
        QFETCH(QString, name);
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        host.setFixedWidth(300);
        UserNameWithLevel::Options options;
        options.verified = true;
        options.gold = true;
        // Built before the options get a level, so the two rows differ in nothing but the person
        // and the level.
        auto* unknown = new UserNameWithLevel(name, u"u1"_s, options, &host);
        options.level = UserLevel::Expert;
        auto* known = new UserNameWithLevel(name, u"u2"_s, options, &host);
        auto* box = new QWidget(&host);
        auto* col = new QVBoxLayout(box);
        col->addWidget(unknown);
        col->addWidget(known);
        layout->addWidget(box);
        test::RecordingScreens screens;
        ScreenOpener::attach(&host, &screens);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // No LevelCounts is attached to this host, so the first row has nowhere to get a level
        // from and must show none.
        QVERIFY(!unknown->shownLevel());
        QCOMPARE(*known->shownLevel(), UserLevel::Expert);
        for (UserNameWithLevel* row : {unknown, known}) {
            QVERIFY(row->width() <= 300);
            // The marks, the level's place and the button are whole and inside the row.
            for (QWidget* part : row->findChildren<QWidget*>()) {
                // findChildren goes down through all descendants, so the parent check keeps the
                // row's direct parts. The name label is left out because it is the one part that
                // may be cut; it has its own check below.
                if (part == row->nameLabel() || !part->isVisible() || part->parentWidget() != row)
                    continue;
                QVERIFY2(row->rect().contains(part->geometry()), qPrintable(part->objectName()));
                // Lying inside the row is not enough: a mark squeezed below its preferred width
                // would pass the check above but look clipped.
                QVERIFY(part->width() >= part->sizeHint().width());
            }
            QVERIFY(row->findChild<InteractiveVerifiedBadge*>(u"verifiedBadge"_s));
            QVERIFY(row->findChild<InteractiveVerifiedBadge*>(u"goldVerifiedBadge"_s));
            // The text handed to the label is bounded too, so a name of ten thousand characters is
            // not laid out in full.
            QVERIFY(row->shownName().size() <= 400);
            // The cut name is whole in its label (the joiner before the ellipsis included).
            QVERIFY2(row->nameLabel()->sizeHint().width() <= row->nameLabel()->width() + 1,
                     qPrintable(row->shownName()));
        }
        // Blue comes before gold, both before the level badge.
        const auto* line = qobject_cast<QHBoxLayout*>(known->layout());
        QVERIFY(line->indexOf(known->findChild<QWidget*>(u"verifiedBadge"_s)) <
                line->indexOf(known->findChild<QWidget*>(u"goldVerifiedBadge"_s)));
        QVERIFY(line->indexOf(known->findChild<QWidget*>(u"goldVerifiedBadge"_s)) <
                line->indexOf(known->findChild<QWidget*>(u"userLevelBadge"_s)));
        if (name.size() > 1000)
            QVERIFY(known->shownName().endsWith(u"…"_s));
        // Clicking the second row must record u2, which shows that the button carries its own
        // row's person.
        test::click(known->findChild<QToolButton*>(u"userNameMore"_s));
        QCOMPARE(screens.seen, QStringList{u"badges u2"_s});
    }

    // A thousand names of three people ask three times; each settles on its counted level.
    void namesReadCountsOncePerPerson() {
        auto a = users.take();
        auto reader = users.take();
        QVERIFY(a->ok() && reader->ok());
        // The reader follows a, whose posts are for followers only (see below).
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/follows"_s,
                                QJsonObject{{u"follower_id"_s, reader->userId()},
                                            {u"following_id"_s, a->userId()}})
                     .isNull());
        // Set after the follow is stored, so the insert cannot change the number afterwards. With
        // 12 followers, 5 posts and 300 views, the beginner's minima of 10, 5 and 100 are met, and
        // the 100 followers of the next level are not.
        QVERIFY(!harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + a->userId(),
                                QJsonObject{{u"followers_count"_s, 12}})
                     .isNull());
        for (int i = 0; i < 5; ++i) {
            const QJsonArray rows =
                harness
                    .adminRest("POST", u"/rest/v1/posts"_s,
                               // For followers only: no other test's feed reader sees them and
                               // adds a view.
                               QJsonObject{{u"user_id"_s, a->userId()},
                                           {u"content"_s, u"نص"_s},
                                           {u"posts_privacy"_s, u"followers"_s}})
                    .toArray();
            // Stops the test if the post was refused, before first() is called on an empty array
            // below.
            QCOMPARE(rows.size(), 1);
            harness.adminRest("PATCH",
                              u"/rest/v1/posts?id=eq."_s + rows.first()[u"id"_s].toString(),
                              QJsonObject{{u"views_count"_s, 60}});
        }
        const QString nobody = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Declared before the host, so it is destroyed after it: the name widgets, which belong to
        // the host, do not outlive the counts they use.
        LevelCounts counts(reader->client());
        QWidget host;
        LevelCounts::attach(&host, &counts);
        auto* col = new QVBoxLayout(&host);
        QList<UserNameWithLevel*> names;
        // One person with known counts, one well-formed id without a profile and one malformed id
        // whose read fails. The 30 rows take them in turn, so each id is asked for by ten widgets.
        const QStringList ids{a->userId(), nobody, u"not-a-uuid"_s};
        for (int i = 0; i < 30; ++i) {
            // The empty options carry no level, so the widget has to obtain it through the
            // LevelCounts attached to the host.
            auto* row = new UserNameWithLevel(u"اسم"_s, ids[i % 3], {}, &host);
            col->addWidget(row);
            names.append(row);
        }
        // Connected before the host is shown, so that no signal is missed. The failed read must
        // signal too, or the wait for three would run out.
        QSignalSpy ready(&counts, &LevelCounts::countsReady);
        host.show();
        QVERIFY(test::waitFor([&] { return ready.size() >= 3; }));
        // Thirty widgets but three reads: those for the same person share one. The total of 300
        // views below is the sum over the posts, 5 * 60.
        QCOMPARE(counts.readsStarted(), 3);
        QCOMPARE(counts.cached(a->userId())->views, 300);
        for (int i = 0; i < names.size(); ++i) {
            if (i % 3 == 0)
                QCOMPARE(names[i]->shownLevel(), std::optional(UserLevel::Beginner));
            else if (i % 3 == 2)
                QVERIFY(!names[i]->shownLevel()); // a failed read shows no level
        }
        QVERIFY(reader->settle());
    }
};

} // namespace halvio

// Stands outside the namespace, so the class is named in full. The moc include below it is needed
// because the Q_OBJECT class is defined in this .cpp file.
HALVIO_TEST_MAIN(halvio::BadgesTest)
#include "badges_test.moc"
