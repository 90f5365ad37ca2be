// What the feed list and the recent posters card compute from the loaded slots, with no
// backend: where header, reels and suggestion cards go, and which authors count as recent.
#include "app/feed/page/feed_list_item.h"
#include "app/feed/page/recent_posters_card.h"
#include "app/post_card/post_avatar.h"
#include "app/post_card/post_card_context.h"
#include "tests/support/test_registry.h"

#include <QTimeZone>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::FeedListItem;
using halvio::FeedSlot;
using halvio::Post;

namespace {

// Post ages and the card's window are both measured from this fixed instant, so the 48-hour edge
// case does not depend on when or where the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc());

// The id joins the author and the age, so one author can have several distinct posts: "a" at 10
// and 30 seconds gives "a-10" and "a-30". Two posts of one author need different ages to get
// different ids.
Post recentPost(const QString& user, qint64 secondsAgo, const QString& name = u"ليلى"_s,
                const QString& avatar = {}) {
    Post p;
    p.id = user + u"-"_s + QString::number(secondsAgo);
    p.userId = user;
    p.userName = name;
    p.userAvatar = avatar;
    p.createdAt = kNow.addSecs(-secondsAgo);
    return p;
}

// "s" a skeleton, "p" a post, "h" a post that is hidden.
QList<FeedSlot> slotsOf(const QString& pattern, QSet<QString>* hidden) {
    QList<FeedSlot> out;
    for (int i = 0; i < pattern.size(); ++i) {
        // A slot starts without a post, which is what makes it a skeleton; the other letters give
        // it one below.
        FeedSlot slot{u"s%1"_s.arg(i), nullptr};
        // A hidden post is still a full slot in the list. Only its id in the hidden set tells it
        // apart, so compose() has to do the leaving out.
        if (pattern.at(i) != u's') {
            auto post = std::make_shared<Post>();
            post->id = u"p%1"_s.arg(i);
            slot.post = post;
            if (pattern.at(i) == u'h')
                hidden->insert(post->id);
        }
        out << slot;
    }
    return out;
}

// One letter per row: S stories, R recent posters, D drafts, s/p slot, V reels, G<n> group.
QString layoutOf(const QList<FeedListItem>& items) {
    QString out;
    for (const FeedListItem& item : items) {
        switch (item.kind) {
        case FeedListItem::Kind::Stories:
            out += u'S';
            break;
        case FeedListItem::Kind::RecentPosters:
            out += u'R';
            break;
        case FeedListItem::Kind::Drafts:
            out += u'D';
            break;
        case FeedListItem::Kind::Slot:
            // Hidden posts have no letter of their own, because a correct layout has no row for
            // them.
            out += item.slot.isSkeleton() ? u's' : u'p';
            break;
        case FeedListItem::Kind::Reels:
            out += u'V';
            break;
        case FeedListItem::Kind::Suggestions:
            out += u'G' + QString::number(item.group);
            break;
        }
    }
    return out;
}

} // namespace

class FeedListRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listLayout_data() {
        QTest::addColumn<QString>("slots");
        QTest::addColumn<QList<int>>("dismissed");
        QTest::addColumn<QString>("layout");
        QTest::newRow("eight skeletons") << u"ssssssss"_s << QList<int>{} << u"SRDssssssG0ssG1"_s;
        QTest::newRow("six posts, no reels") << u"pppppp"_s << QList<int>{} << u"SRDppppppG0"_s;
        // The reels row follows the seventh visible post, not the seventh row. Ten posts give six,
        // the card of group 0, the seventh post, the reels, then three more; the last group has
        // only four slots and still gets its card.
        QTest::newRow("reels after the seventh post")
            << u"pppppppppp"_s << QList<int>{} << u"SRDppppppG0pVpppG1"_s;
        // Groups are cut by slot, hidden ones included: slots 0 to 5 hold five visible posts
        // before G0. The reels count skips the hidden post, so the seventh visible one is slot 7
        // and V comes after two posts of group 1.
        QTest::newRow("a hidden post counts in its group")
            << u"pphpppppp"_s << QList<int>{} << u"SRDpppppG0ppVpG1"_s;
        QTest::newRow("skeletons do not count for the reels")
            << u"ppppppsp"_s << QList<int>{} << u"SRDppppppG0spVG1"_s;
        // Fourteen slots make groups of 6, 6 and 2. Closing group 1 removes G1 but does not
        // renumber, so the five posts after V run straight into the last two and the closing card
        // is still G2.
        QTest::newRow("a closed group loses only its card")
            << u"pppppppppppppp"_s << QList<int>{1} << u"SRDppppppG0pVpppppppG2"_s;
        QTest::newRow("no slots") << QString() << QList<int>{} << u"SRD"_s;
    }
    void listLayout() {
        QFETCH(QString, slots);
        QFETCH(QList<int>, dismissed);
        QFETCH(QString, layout);
        // Filled by slotsOf() as it builds the slots, so it must be passed to compose() only after
        // that call.
        QSet<QString> hidden;
        const auto list = slotsOf(slots, &hidden);
        QCOMPARE(layoutOf(FeedListItem::compose(list, hidden,
                                                QSet<int>(dismissed.begin(), dismissed.end()))),
                 layout);
    }

    void recentAuthors_data() {
        QTest::addColumn<QList<Post>>("posts");
        QTest::addColumn<QStringList>("authors");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("more");
        const qint64 limit = 48 * 3600;
        // Authors come out once each, the one with the oldest post first. The post at 30 seconds
        // puts "a" ahead of "b" at 20, though "a" also has the newest post. Four authors are one
        // too few for the card to show.
        QList<Post> four{recentPost(u"a"_s, 10), recentPost(u"b"_s, 20), recentPost(u"a"_s, 30),
                         recentPost(u"c"_s, 40), recentPost(u"d"_s, 50), recentPost(u"d"_s, 60)};
        QTest::newRow("four authors, many posts")
            << four << QStringList{u"d"_s, u"c"_s, u"a"_s, u"b"_s} << false << QString();
        QList<Post> five = four;
        five << recentPost(u"e"_s, 70);
        QTest::newRow("five authors")
            << five << QStringList{u"e"_s, u"d"_s, u"c"_s, u"a"_s, u"b"_s} << true << QString();
        QList<Post> seven = five;
        // The card has room for five authors, so seven leave 7 - 5 = 2 for the "+2" text, while
        // authors() still lists all seven.
        seven << recentPost(u"f"_s, 80) << recentPost(u"g"_s, 90);
        QTest::newRow("seven authors")
            << seven << QStringList{u"g"_s, u"f"_s, u"e"_s, u"d"_s, u"c"_s, u"a"_s, u"b"_s} << true
            << u"+2"_s;
        // The limit is 172800 seconds. "edge" is exactly that old and counts; "late" is one second
        // older and does not. Were it counted, there would be six authors and a "+1".
        QList<Post> edge = four;
        edge << recentPost(u"late"_s, limit + 1) << recentPost(u"edge"_s, limit);
        QTest::newRow("the window's edge counts, a second past it does not")
            << edge << QStringList{u"edge"_s, u"d"_s, u"c"_s, u"a"_s, u"b"_s} << true << QString();
    }
    void recentAuthors() {
        QFETCH(QList<Post>, posts);
        QFETCH(QStringList, authors);
        QFETCH(bool, shown);
        QFETCH(QString, more);
        halvio::PostCardContext context;
        halvio::RecentPostersCard card(context);
        card.setPosts(posts, kNow);
        QStringList got;
        for (const Post& p : card.authors())
            got << p.userId;
        QCOMPARE(got, authors);
        QCOMPARE(card.isShown(), shown);
        QCOMPARE(card.moreText(), more);
        // A card that is not shown must also report an empty size, so that it asks for no room in
        // the list.
        QCOMPARE(card.sizeHint().isEmpty(), !shown);
    }

    void avatarLetterFallsBackToTheName() {
        QList<Post> posts;
        for (int i = 0; i < 4; ++i)
            posts << recentPost(u"u%1"_s.arg(i), 10 + i);
        // The fifth author brings the card up to the number it needs to show. No avatar is given,
        // and the name starts with another letter than the default name of the other four, so the
        // letter checked can only come from this post.
        posts << recentPost(u"sara"_s, 100, u"سارة"_s);
        halvio::PostCardContext context;
        halvio::RecentPostersCard card(context);
        card.setPosts(posts, kNow);
        // The ring is found by an object name that ends in the author's user id.
        QWidget* ring = card.findChild<QWidget*>(u"recent_poster_sara"_s);
        QVERIFY(ring);
        auto* avatar = ring->findChild<halvio::PostAvatar*>();
        QVERIFY(avatar);
        QCOMPARE(avatar->letter(), u"س"_s);
    }
};

// The test class is declared in a .cpp, so its moc output has to be included here for the
// meta-object code to be linked.
HALVIO_REGISTER_TEST(FeedListRulesTest)
#include "recent_posters_rules_test.moc"
