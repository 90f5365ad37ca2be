// The shaping of notification rows into list items, without a backend: folding one kind on
// one target, the live list's window and own rows, the senders' names, the data as text, and
// the cached copy read back.
#include "app/notifications/app_notification.h"
#include "app/notifications/notification_feed.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::AppNotification;
using halvio::NotificationFeed;

namespace {

// A fixed moment in place of the clock, so ages and window limits come out the same on every run.
const QDateTime feedNow = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

// A row `minutesAgo` before feedNow.
QJsonObject feedRow(const QString& id, const QString& type, const QString& sender,
                    const QJsonValue& ref, int minutesAgo, bool read = false) {
    // An empty sender becomes JSON null, not an empty string, like a row that has no sender. The
    // time is written in UTC with milliseconds, and 60LL keeps the seconds in 64 bits.
    QJsonObject row{
        {u"id"_s, id},
        {u"type"_s, type},
        {u"sender_id"_s, sender.isEmpty() ? QJsonValue() : QJsonValue(sender)},
        {u"ref_id"_s, ref},
        {u"read"_s, read},
        {u"created_at"_s, feedNow.addSecs(-60LL * minutesAgo).toString(Qt::ISODateWithMs)}};
    return row;
}

QList<AppNotification> shapeLive(const QJsonArray& rows,
                                 const QHash<QString, QJsonObject>& profiles = {}) {
    // Both steps get the same settings: usableRows drops the rows that do not belong in the list,
    // then shape folds the rest into items. The window opens 30 days before feedNow, on 2 May 2026
    // at 12:00 UTC.
    NotificationFeed::Shaping s;
    s.me = u"me"_s;
    s.live = true;
    s.now = feedNow;
    s.windowStart = feedNow.addDays(-30);
    return NotificationFeed::shape(NotificationFeed::usableRows(rows, s), profiles, s);
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per table
// row, so the names must stay matched.
class NotificationFeedTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folding_data();
    void folding();
    void liveListLeavesOut();
    void senderDetails_data();
    void senderDetails();
    void dataAsText_data();
    void dataAsText();
    void cacheRoundTrip();
};

void NotificationFeedTest::folding_data() {
    QTest::addColumn<QJsonArray>("rows");
    // Each item as "type count read", newest first.
    QTest::addColumn<QStringList>("items");

    // One shared reference, so that rows of the same kind count as being about the same target.
    const QJsonValue post(u"p1"_s);
    // A single unread row makes the whole folded item unread, although the other two are read.
    QTest::newRow("three likers, one unread")
        << QJsonArray{feedRow(u"a"_s, u"like"_s, u"u1"_s, post, 1),
                      feedRow(u"b"_s, u"like"_s, u"u2"_s, post, 2, true),
                      feedRow(u"c"_s, u"like"_s, u"u3"_s, post, 3, true)}
        << QStringList{u"like_multiple 3 unread"_s};
    // The kind follows the number of rows, the count the number of different senders: two rows by
    // u1 give like_multiple with a count of 1.
    QTest::newRow("the same liker twice")
        << QJsonArray{feedRow(u"a"_s, u"like"_s, u"u1"_s, post, 1, true),
                      feedRow(u"b"_s, u"like"_s, u"u1"_s, post, 90, true)}
        << QStringList{u"like_multiple 1 read"_s};
    QTest::newRow("one like stays a like")
        << QJsonArray{feedRow(u"a"_s, u"like"_s, u"u1"_s, post, 1)}
        << QStringList{u"like 1 unread"_s};
    // Null references are treated as equal, so both follows fold into one item, yet the kind gets
    // no _multiple ending.
    QTest::newRow("follows without a reference keep their kind")
        << QJsonArray{feedRow(u"a"_s, u"follow"_s, u"u1"_s, QJsonValue(), 1),
                      feedRow(u"b"_s, u"follow"_s, u"u2"_s, QJsonValue(), 2)}
        << QStringList{u"follow 2 unread"_s};
    // Mentions by two people do not add up: the count stays 1, where two likes would give 2. The
    // rows also arrive oldest first.
    QTest::newRow("mentions show the newest only")
        << QJsonArray{feedRow(u"a"_s, u"mention"_s, u"u1"_s, post, 5),
                      feedRow(u"b"_s, u"mention"_s, u"u2"_s, post, 1)}
        << QStringList{u"mention 1 unread"_s};
    // The kind is part of the grouping as well as the target. The like is one minute old and the
    // newest comment two, so the like comes first.
    QTest::newRow("a like and a comment stay two")
        << QJsonArray{feedRow(u"a"_s, u"like"_s, u"u1"_s, post, 1),
                      feedRow(u"b"_s, u"comment"_s, u"u1"_s, post, 2),
                      feedRow(u"c"_s, u"comment"_s, u"u2"_s, post, 3)}
        << QStringList{u"like 1 unread"_s, u"comment_multiple 2 unread"_s};
    // The kind is changed to a like before the plural name is chosen, so the result is
    // like_multiple and not a plural of its own.
    QTest::newRow("community reactions fold into likes")
        << QJsonArray{feedRow(u"a"_s, u"community_reaction"_s, u"u1"_s, post, 1),
                      feedRow(u"b"_s, u"community_reaction"_s, u"u2"_s, post, 2)}
        << QStringList{u"like_multiple 2 unread"_s};
}

void NotificationFeedTest::folding() {
    QFETCH(QJsonArray, rows);
    QFETCH(QStringList, items);
    const QList<AppNotification> list = shapeLive(rows);
    QStringList seen;
    for (const AppNotification& n : list)
        seen << n.type + u' ' + QString::number(n.reactorCount()) + u' ' +
                    (n.read ? u"read"_s : u"unread"_s);
    // A mismatch returns from the test here. Since every table row expects at least one item,
    // list.first() below is never called on an empty list.
    QCOMPARE(seen, items);
    // Only the "three likers" row meets both conditions. Its item joins the row ids with a bar,
    // newest first, takes the newest sender as its own and lists the reactors in the same order.
    if (list.first().type == u"like_multiple" && list.first().ids.size() == 3) {
        QCOMPARE(list.first().id, u"a|b|c"_s);
        QCOMPARE(list.first().senderId, u"u1"_s);
        QCOMPARE(list.first().reactorIds, (QStringList{u"u1"_s, u"u2"_s, u"u3"_s}));
    }
}

void NotificationFeedTest::liveListLeavesOut() {
    // A valid row apart from its time, which is text that cannot be parsed as a date.
    QJsonObject noTime = feedRow(u"t"_s, u"like"_s, u"u1"_s, u"p9"_s, 1);
    noTime.insert(u"created_at"_s, u"yesterday"_s);
    QJsonObject noType = feedRow(u"k"_s, u"like"_s, u"u1"_s, u"p8"_s, 1);
    noType.remove(u"type"_s);
    // Each row has its own kind or reference, so none fold and a missing id means a dropped row.
    // "old" is 31 days back, one day outside the window; "own" and "alert" both come from the
    // user, and only the kind separates them.
    const QJsonArray rows{
        feedRow(u"old"_s, u"like"_s, u"u1"_s, u"p1"_s, 31 * 24 * 60),
        feedRow(u"own"_s, u"comment"_s, u"me"_s, u"p2"_s, 2),
        feedRow(u"alert"_s, u"login_alert"_s, u"me"_s, QJsonValue(), 3),
        feedRow(u"system"_s, u"system_message"_s, QString(), u"m1"_s, 4),
        noTime,
        noType,
    };
    QStringList ids;
    for (const AppNotification& n : shapeLive(rows))
        ids << n.id;
    // A malformed row costs only itself; the window and own comments go; the sign-in alert
    // and a row without a sender stay.
    QCOMPARE(ids, (QStringList{u"alert"_s, u"system"_s}));

    // A page keeps the user's own rows and reaches past the window.
    NotificationFeed::Shaping page;
    // Neither live nor windowStart is set here, and that is what lets the old row and the user's
    // own comment through.
    page.me = u"me"_s;
    page.now = feedNow;
    const auto items = NotificationFeed::shape(NotificationFeed::usableRows(rows, page), {}, page);
    // The four are own, alert, system and old; the rows without a usable time or kind are dropped
    // here too. With the newest first, the 31-day-old row must be last.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.last().id, u"old"_s);
}

void NotificationFeedTest::senderDetails_data() {
    QTest::addColumn<QJsonObject>("profile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isNew");
    // Two days counts as new and four does not, so the limit lies somewhere between them. Age is
    // measured from the given now, not from the clock.
    const QString twoDays = feedNow.addDays(-2).toString(Qt::ISODate);
    const QString fourDays = feedNow.addDays(-4).toString(Qt::ISODate);
    // The full name wins over the user name and loses its surrounding spaces.
    QTest::newRow("full name first") << QJsonObject{{u"id"_s, u"u1"_s},
                                                    {u"full_name"_s, u"  ليلى  "_s},
                                                    {u"username"_s, u"layla"_s},
                                                    {u"created_at"_s, twoDays}}
                                     << u"ليلى"_s << true;
    // A full name that is present but blank still wins: it is trimmed to nothing and the user name
    // is not used. Without a creation time the sender is not new.
    QTest::newRow("blank full name stays blank")
        << QJsonObject{{u"id"_s, u"u1"_s}, {u"full_name"_s, u"   "_s}, {u"username"_s, u"l"_s}}
        << QString() << false;
    QTest::newRow("user name last")
        << QJsonObject{{u"id"_s, u"u1"_s}, {u"username"_s, u"omar"_s}, {u"created_at"_s, fourDays}}
        << u"omar"_s << false;
    // An unknown sender gets a general name instead of an empty one.
    QTest::newRow("no profile") << QJsonObject() << u"مستخدم"_s << false;
}

void NotificationFeedTest::senderDetails() {
    QFETCH(QJsonObject, profile);
    QFETCH(QString, name);
    QFETCH(bool, isNew);
    QHash<QString, QJsonObject> profiles;
    // An empty profile is left out of the table altogether, so shape meets a missing key and not
    // an empty object.
    if (!profile.isEmpty())
        profiles.insert(u"u1"_s, profile);
    const auto list = shapeLive({feedRow(u"a"_s, u"follow"_s, u"u1"_s, QJsonValue(), 1)}, profiles);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().senderName, name);
    QCOMPARE(list.first().senderIsNew, isNew);
}

void NotificationFeedTest::dataAsText_data() {
    QTest::addColumn<QJsonValue>("data");
    // Whether the data should come out as a map. Text holding JSON must give the same answer as
    // the value itself, and an array gives none in either form.
    QTest::addColumn<bool>("map");
    QTest::newRow("object") << QJsonValue(QJsonObject{{u"post_id"_s, u"p"_s}}) << true;
    QTest::newRow("object as text") << QJsonValue(u"{\"post_id\":\"p\"}"_s) << true;
    QTest::newRow("array") << QJsonValue(QJsonArray{1, 2}) << false;
    QTest::newRow("array as text") << QJsonValue(u"[1,2]"_s) << false;
    QTest::newRow("broken text") << QJsonValue(u"{\"post_id\":"_s) << false;
    QTest::newRow("null") << QJsonValue() << false;
}

void NotificationFeedTest::dataAsText() {
    QFETCH(QJsonValue, data);
    QFETCH(bool, map);
    const auto parsed = NotificationFeed::_parseNotificationData(data);
    QCOMPARE(parsed.has_value(), map);
    // The optional may be read only when a map is expected; the comparison above has already made
    // sure it then holds one.
    if (map)
        QCOMPARE(parsed->value(u"post_id"_s).toString(), u"p"_s);
}

void NotificationFeedTest::cacheRoundTrip() {
    AppNotification n;
    n.id = u"a|b"_s;
    n.senderId = u"u1"_s;
    n.senderName = u"ليلى"_s;
    n.type = u"like_multiple"_s;
    n.refId = u"p1"_s;
    n.data = QJsonObject{{u"space_name"_s, u"س"_s}};
    n.createdAt = feedNow;
    n.ids = {u"a"_s, u"b"_s};
    n.reactorIds = {u"u1"_s, u"u2"_s};
    // Set to true only to show below that it does not survive the round trip: the copy read back
    // has false.
    n.isVerified = true;
    const QJsonObject map = n.toCacheMap();
    // The exact number of keys is fixed, so adding or removing a cached field means changing this
    // number as well.
    QCOMPARE(map.size(), 12);
    // The second argument is the time used when the map has none. It is a day later than feedNow,
    // so finding feedNow in the result proves the stored time was read.
    const auto back = AppNotification::fromCacheMap(map, feedNow.addDays(1));
    QVERIFY(back);
    QCOMPARE(back->id, n.id);
    QCOMPARE(back->createdAt, feedNow);
    QCOMPARE(back->refId, n.refId);
    QCOMPARE(back->data, n.data);
    QCOMPARE(back->reactorCount(), 2);
    QVERIFY(!back->isVerified);

    // A damaged copy: defaults, or nothing for a member that is no map.
    const auto bare = AppNotification::fromCacheMap(QJsonObject{{u"ids"_s, 5}}, feedNow);
    // A number where a list of ids belongs does not reject the entry. The missing kind becomes
    // "app", the time falls back to the second argument and the reference stays unset.
    QVERIFY(bare);
    QCOMPARE(bare->type, u"app"_s);
    QCOMPARE(bare->createdAt, feedNow);
    QVERIFY(!bare->refId);
    // Text is no map, so there is nothing to fill with defaults and no item comes back.
    QVERIFY(!AppNotification::fromCacheMap(QJsonValue(u"x"_s), feedNow));
}

HALVIO_REGISTER_TEST(NotificationFeedTest)
#include "notification_feed_test.moc"
