// The moments tab's orders, card places, kept state and placeholder size, and the videos tab's
// local recommendations and playable addresses, without a backend.
#include "app/moments/lazy_load_post.h"
#include "app/moments/moments_feed_item.h"
#include "app/moments/moments_ranking.h"
#include "app/moments/moments_store.h"
#include "app/videos/videos_service.h"
#include "platform/store/preference_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::MomentsFeedItem;
using halvio::MomentsRanking;
using halvio::MomentsStore;
using halvio::Post;
using halvio::VideosService;

namespace {

// The post ages below count back from this fixed UTC instant rather than the real clock, so scores
// and orders come out the same on each run. The store test is different: expiry there is measured
// from the current time.
const QDateTime kNow = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

// Builds a post with only an id, an author and an age. The counters and the reaction keep Post's
// defaults, so a test that needs them sets them afterwards.
Post post(const QString& id, int minutesAgo, const QString& user = u"u1"_s) {
    Post p;
    p.id = id;
    p.userId = user;
    // Widening to qint64 before the multiplication keeps a large age from overflowing int. The
    // minus sign means 10 gives a post ten minutes before kNow.
    p.createdAt = kNow.addSecs(-60 * qint64(minutesAgo));
    return p;
}

// Makes p0 to p(n-1), where the number is both the list index and the age in minutes. The list is
// therefore already newest first, and the expected ids in the tests can be read off positions: the
// 18th post is p17.
QList<Post> posts(int n) {
    QList<Post> out;
    for (int i = 0; i < n; ++i)
        out.append(post(u"p%1"_s.arg(i), i));
    return out;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data runs first and fills the
// table for the test of the same name, which then runs once per row. The class is declared in a
// .cpp with Q_OBJECT, so the .moc include at the end has to stay or the program does not link.
class MomentsRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recencyHalvesAfterTwelveHours_data();
    void recencyHalvesAfterTwelveHours();
    void forYouPutsFollowedAndReactedFirst();
    void recentOrderIsNewestFirstAfterForYou();
    void markersAndEntries();
    void affinityCountsOnlyGrowth();
    void storeIsPerUserCappedAndExpires();
    void storeSurvivesBrokenEntries_data();
    void storeSurvivesBrokenEntries();
    void placeholderHeight_data();
    void placeholderHeight();
    void fallbackRecommendations();
    void playableAddresses_data();
    void playableAddresses();

private:
    // Shared by the store tests and removed together with the test object. They keep apart by file
    // name: store.json for one, the row's tag for the other.
    QTemporaryDir m_dir;
};

// The expected scores fit 1 / (age / 12 h + 1), with the age held to at least one minute. Twelve
// hours give 1 / (1 + 1) = 0.5, 36 hours give 1 / (3 + 1) = 0.25, and a new post gives 1 / (1/720
// + 1), just under 1. A post dated 30 minutes ahead gets that same top score and not a higher one.
void MomentsRulesTest::recencyHalvesAfterTwelveHours_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("score");
    QTest::newRow("new") << 0 << 1.0 / (1.0 / 720.0 + 1.0);
    QTest::newRow("from the future counts as new") << -30 << 1.0 / (1.0 / 720.0 + 1.0);
    QTest::newRow("12 hours") << 720 << 0.5;
    QTest::newRow("36 hours") << 2160 << 0.25;
}

void MomentsRulesTest::recencyHalvesAfterTwelveHours() {
    QFETCH(int, minutes);
    QFETCH(double, score);
    QVERIFY(qFuzzyCompare(MomentsRanking::recencyScore(kNow.addSecs(-60 * qint64(minutes)), kNow),
                          score));
}

// Both posts have the same age and the same counters, so subtracting the scores cancels everything
// except the follow and the reaction.
void MomentsRulesTest::forYouPutsFollowedAndReactedFirst() {
    Post plain = post(u"plain"_s, 10, u"stranger"_s);
    Post liked = post(u"liked"_s, 10, u"friend"_s);
    liked.currentUserReaction = halvio::ReactionType::Love;
    const QSet<QString> followed{u"friend"_s};
    // 3 for the follow and 2 for the reaction, whatever the random term draws.
    const double gap = MomentsRanking::forYouScore(liked, kNow, followed, {}, 0.0) -
                       MomentsRanking::forYouScore(plain, kNow, followed, {}, 0.0);
    QVERIFY(qFuzzyCompare(gap, 5.0));
    // The mutable lambda counts its calls in n: the first call returns the draw, later ones return
    // 0. A draw of 0.99 is far below the gap of 5, so the liked post must lead in both rounds,
    // although plain stands first in the input.
    for (double draw : {0.0, 0.99}) {
        const QList<Post> ranked =
            MomentsRanking::rank({plain, liked}, MomentsRanking::Mode::ForYou, kNow, followed, {},
                                 [draw, n = 0]() mutable { return (n++ == 0) ? draw : 0.0; });
        QCOMPARE(ranked.first().id, u"liked"_s);
    }
    // Affinity weighs in at a fifth.
    QHash<QString, double> affinity{{u"stranger"_s, 10.0}};
    // The two calls differ only in the affinity map, so the rest of the score cancels and 10.0 of
    // affinity for the author must show up as 2.0 points.
    QVERIFY(qFuzzyCompare(MomentsRanking::forYouScore(plain, kNow, {}, affinity, 0) -
                              MomentsRanking::forYouScore(plain, kNow, {}, {}, 0),
                          2.0));
}

// Recent mode is given the list in For You order, so the last loop passes only if that mode sorts
// by time itself and does not rely on the order it receives.
void MomentsRulesTest::recentOrderIsNewestFirstAfterForYou() {
    QList<Post> list = posts(6);
    std::reverse(list.begin(), list.end());
    // After the reversal the list runs from p5 to p0, so index 2 is p3. Three posts are newer, and
    // its 500 likes have to outweigh their lead in recency.
    list[2].likesCount = 500;
    const QList<Post> forYou =
        MomentsRanking::rank(list, MomentsRanking::Mode::ForYou, kNow, {}, {}, [] { return 0.5; });
    QCOMPARE(forYou.first().id, list.at(2).id);
    // The last argument, a random source in For You mode, is left empty here.
    const QList<Post> recent =
        MomentsRanking::rank(forYou, MomentsRanking::Mode::Recent, kNow, {}, {}, {});
    for (int i = 0; i < recent.size(); ++i)
        QCOMPARE(recent.at(i).id, u"p%1"_s.arg(i));
}

// Markers are the ids of posts that are followed by a suggestions card. Because they are ids and
// not positions, they stay in place as the list grows. The last twenty of sixty posts, p40 to p59,
// contain neither old marker, and an interval of 18 fits into twenty posts once.
void MomentsRulesTest::markersAndEntries() {
    QList<Post> list = posts(40);
    // With an interval of 18, cards follow the 18th and the 36th post, which are p17 and p35. The
    // next would need a 54th post.
    QSet<QString> markers = MomentsRanking::suggestionMarkers(list, {}, 18);
    QCOMPARE(markers, (QSet<QString>{u"p17"_s, u"p35"_s}));
    // Header, stories, toggle, 40 posts, 2 cards and the loader.
    const QList<MomentsFeedItem> items = MomentsFeedItem::flatten(list, markers, true, true);
    QCOMPARE(items.size(), 46);
    // Three rows come before the posts, so the first 18 posts fill indexes 3 to 20 and the card
    // lands on 21.
    QCOMPARE(items.at(3 + 18).kind, MomentsFeedItem::Kind::Suggestions);
    QCOMPARE(items.last().kind, MomentsFeedItem::Kind::Loader);
    // Without a stories bar its row is absent; without more, no loader.
    QCOMPARE(MomentsFeedItem::flatten(list, markers, false, false).size(), 44);
    // Paging to 60 keeps the stored places while one still matches.
    QList<Post> longer = posts(60);
    // A fresh placement over sixty posts would also mark p53, so getting the old set back shows
    // that it was kept and not computed again.
    QCOMPARE(MomentsRanking::suggestionMarkers(longer, markers, 18), markers);
    // Once none matches they are placed again; an interval below 1 places none.
    QCOMPARE(MomentsRanking::suggestionMarkers(longer.mid(40), markers, 18).size(), 1);
    QVERIFY(MomentsRanking::suggestionMarkers(longer, {}, 0).isEmpty());
}

// Checks only the sum of the weights: one like, one comment, one share and twenty more views make
// 7.0. With the arguments swapped the counters shrink, and the gain is then 0 and not negative.
void MomentsRulesTest::affinityCountsOnlyGrowth() {
    Post before = post(u"a"_s, 1);
    before.viewsCount = 100;
    Post after = before;
    after.likesCount += 1;
    after.commentsCount += 1;
    after.sharesCount += 1;
    after.viewsCount += 20;
    QVERIFY(qFuzzyCompare(MomentsRanking::affinityGain(before, after), 7.0));
    QCOMPARE(MomentsRanking::affinityGain(after, before), 0.0);
}

// Both users' stores write into one PreferenceStore, so keeping them apart is the job of
// MomentsStore and not of separate files.
void MomentsRulesTest::storeIsPerUserCappedAndExpires() {
    halvio::PreferenceStore prefs(m_dir.filePath(u"store.json"_s));
    MomentsStore alice(u"alice"_s, &prefs);
    MomentsStore bob(u"bob"_s, &prefs);
    QVERIFY(alice.writePosts(posts(250)));
    QCOMPARE(alice.readPosts()->size(), MomentsStore::kMaxPosts);
    QVERIFY(!bob.readPosts().has_value());
    // The argument takes the place of the current time. Posts written a moment ago count as
    // expired when read from eight days ahead.
    QVERIFY(!alice.readPosts(QDateTime::currentDateTimeUtc().addDays(8)).has_value());

    QHash<QString, double> affinity;
    // The 600 authors get scores 0 to 599, more than the cap allows. The cut must go by score:
    // author599, the highest, stays and author0, the lowest, goes.
    for (int i = 0; i < 600; ++i)
        affinity.insert(u"author%1"_s.arg(i), i);
    QVERIFY(alice.writeAffinity(affinity));
    const QHash<QString, double> kept = alice.readAffinity();
    QCOMPARE(kept.size(), MomentsStore::kMaxAuthors);
    QVERIFY(kept.contains(u"author599"_s) && !kept.contains(u"author0"_s));
    QVERIFY(bob.readAffinity().isEmpty());

    QVERIFY(alice.writeMarkers({u"p1"_s}));
    QCOMPARE(alice.readMarkers(), QSet<QString>{u"p1"_s});
    // Takes only the preference store and no user, yet alice's posts and markers must be gone
    // afterwards.
    MomentsStore::clearAll(&prefs);
    QVERIFY(!alice.readPosts().has_value());
    QVERIFY(alice.readMarkers().isEmpty());
}

// In the "posts" column -1 means that no cache was read at all, which differs from 0, a cache that
// was read and is empty.
void MomentsRulesTest::storeSurvivesBrokenEntries_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("posts");
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Builds the stored envelope of user, save time and data by hand. The time is the present, so
    // a refusal cannot come from expiry. JSON numbers are doubles, which hold a millisecond count
    // of this size exactly.
    const auto entry = [now](const QString& user, const QJsonValue& data) {
        return QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{u"user"_s, user}, {u"saved_at"_s, double(now)}, {u"data"_s, data}})
                .toJson(QJsonDocument::Compact));
    };
    // A row with id, author and time is enough to be read. The last table row mixes it with one
    // that has no time and with a bare 5, and exactly one post must survive.
    const QJsonObject good{
        {u"id"_s, u"ok"_s}, {u"user_id"_s, u"u"_s}, {u"created_at"_s, u"2026-05-01T10:00:00Z"_s}};
    const QJsonObject noTime{{u"id"_s, u"bad"_s}, {u"user_id"_s, u"u"_s}};
    QTest::newRow("broken JSON") << u"[{\"id\":"_s << -1;
    QTest::newRow("a bare list of old form") << u"[]"_s << -1;
    QTest::newRow("another user's") << entry(u"mallory"_s, QJsonArray{good}) << -1;
    QTest::newRow("a row without a time is skipped")
        << entry(u"alice"_s, QJsonArray{noTime, good, 5}) << 1;
}

void MomentsRulesTest::storeSurvivesBrokenEntries() {
    QFETCH(QString, stored);
    QFETCH(int, posts);
    halvio::PreferenceStore prefs(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
    // Writes the raw string past MomentsStore. The key has no user in it, so for the "another
    // user's" row alice's store must refuse by the name inside the envelope.
    prefs.setString(u"moments_cache"_s, stored);
    const std::optional<QList<Post>> read = MomentsStore(u"alice"_s, &prefs).readPosts();
    QCOMPARE(read.has_value() ? int(read->size()) : -1, posts);
}

// Both sides of the window matter. At a width of 1200, lowering the height from 800 to 300 takes
// the result from 600 to 280; at a height of 800, narrowing from 1200 to 400 does the same.
void MomentsRulesTest::placeholderHeight_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("height");
    QTest::newRow("wide") << QSize(1200, 800) << 600;
    QTest::newRow("narrow") << QSize(400, 800) << 280;
    QTest::newRow("very low: the lower bound wins") << QSize(1200, 300) << 280;
}

void MomentsRulesTest::placeholderHeight() {
    QFETCH(QSize, window);
    QFETCH(int, height);
    QCOMPARE(halvio::LazyLoadPost::placeholderHeight(window), height);
}

// The two fixed creation times make the time part of the score predictable: one falls on a whole
// second and adds nothing, the other lies 42 ms after it and adds 0.042.
void MomentsRulesTest::fallbackRecommendations() {
    Post seed = post(u"seed"_s, 1, u"maker"_s);
    seed.content = u"رحلة #Travel"_s;
    Post same = post(u"same"_s, 2, u"maker"_s);
    same.content = u"#travel و #TRAVEL"_s;
    same.createdAt = QDateTime::fromMSecsSinceEpoch(1000000000000, Qt::UTC);
    // The posts share an author and one tag. The tag differs only in case and occurs twice in one
    // text, so tags must be compared without regard to case for this score to come out.
    QVERIFY(qFuzzyCompare(VideosService::recommendationScore(same, seed), 110.0));
    // Without a seed only the counters and the time fraction count.
    Post counted = post(u"counted"_s, 3, u"other"_s);
    counted.likesCount = 10;
    counted.createdAt = QDateTime::fromMSecsSinceEpoch(1000000000042, Qt::UTC);
    // Ten likes bring 2.0 and the 42 ms bring 0.042. There is no seed, so author and tags add
    // nothing.
    QVERIFY(qFuzzyCompare(VideosService::recommendationScore(counted, std::nullopt), 2.042));

    QList<Post> pool{seed, same, counted};
    for (int i = 0; i < 8; ++i)
        pool.append(post(u"v%1"_s.arg(i), 10 + i, u"x"_s));
    // The pool holds eleven posts. The seed is left out by its id, which leaves ten, and the
    // result is cut to six. The post by the seed's author with the same tag must come first.
    const QList<Post> picked = VideosService::rankFallback(pool, u"seed"_s, seed);
    QCOMPARE(picked.size(), 6);
    QCOMPARE(picked.first().id, u"same"_s);
    for (const Post& p : picked)
        QVERIFY(p.id != u"seed"_s);
    // A pool holding nothing but the seed gives an empty list; the seed is not used as a filler.
    QVERIFY(VideosService::rankFallback({seed}, u"seed"_s, seed).isEmpty());
}

// The scheme has to be http or https in these rows, whatever the ending says: the file address
// ends in .mp4 and is still refused. The ending is compared without regard to case, an address
// with no ending can pass, and a picture ending is turned down.
void MomentsRulesTest::playableAddresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("playable");
    QTest::newRow("https mp4") << u"https://cdn.example/a/b.MP4"_s << true;
    QTest::newRow("http path") << u"http://cdn.example/video/123"_s << true;
    QTest::newRow("local file") << u"file:///etc/passwd.mp4"_s << false;
    QTest::newRow("no scheme") << u"/tmp/clip.mp4"_s << false;
    QTest::newRow("a picture") << u"https://cdn.example/p.jpg"_s << false;
    QTest::newRow("blank") << u"  "_s << false;
}

void MomentsRulesTest::playableAddresses() {
    QFETCH(QString, url);
    QFETCH(bool, playable);
    QCOMPARE(VideosService::isPlayableVideoAddress(url), playable);
}

// Starts a QCoreApplication without a GUI, so tests in this class must not create widgets. The
// placeholder height can be tested here because it is a static function of a size.
QTEST_GUILESS_MAIN(MomentsRulesTest)
#include "moments_rules_test.moc"
