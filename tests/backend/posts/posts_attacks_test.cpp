// What a hostile reader still tries on posts and the rows beside them: unmasking an anonymous
// author through the relations the reader controls, reading reactions across a block, and
// keeping a story up by its own clock.
#include "platform/supabase/rpc_arguments.h"
#include "tests/backend/posts/posts_policy_harness.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::runCall;

namespace {

// A value that is not an array converts to an empty one, so an unexpected answer counts as not
// found.
bool containsId(const QJsonValue& rows, const QString& id) {
    for (const QJsonValue& row : rows.toArray())
        if (row.toObject().value(u"id"_s).toString() == id)
            return true;
    return false;
}

} // namespace

// Cases share one harness but no accounts: each creates its own users, tries something through
// their REST clients and checks either that it is refused or what the backend stored or shows. The
// _data slots feed the slot of the same name, which runs once for each row.
class PostsAttacksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void anonymousPostIgnoresTheReadersRelations_data();
    void anonymousPostIgnoresTheReadersRelations();
    void anonymousPostTakesNoFollowersGate_data();
    void anonymousPostTakesNoFollowersGate();
    void reactionsAreHiddenAcrossABlock();
    void storyTimesAreTheServers();
    void volumeOnUserTablesIsBounded();

private:
    halvio::test::PostsPolicyHarness h;

    CallOutcome insertPost(PolicyUser& author, const QJsonObject& fields);
    bool insertAs(PolicyUser& who, const QString& table, const QJsonObject& row);
};

void PostsAttacksTest::initTestCase() {
    QVERIFY2(h.start(), "the backend fixture did not start");
}

// The author's id and the content are written last and so replace any in fields. The outcome is
// returned unchecked because some cases expect a refusal; on success its data is a single object
// holding the id, due to single().
CallOutcome PostsAttacksTest::insertPost(PolicyUser& author, const QJsonObject& fields) {
    QJsonObject row = fields;
    row.insert(u"user_id"_s, author.id);
    row.insert(u"content"_s, u"منشور للاختبار"_s);
    return runCall(author.client->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
}

// Returns a plain bool for use inside QVERIFY, which would print only the failed expression; the
// warning adds the table and the backend's message.
bool PostsAttacksTest::insertAs(PolicyUser& who, const QString& table, const QJsonObject& row) {
    const CallOutcome o = runCall(who.client->from(table).insert(row).execute());
    if (!o.ok())
        qWarning() << "insert into" << table << "failed:" << (o.error ? o.error->what() : "");
    return o.ok();
}

// Whatever the reader sets up against a candidate author, an anonymous post of that author
// stays in the reader's feed and open to the reader's actions: otherwise muting or blocking
// halves of a candidate set would find the author.
void PostsAttacksTest::anonymousPostIgnoresTheReadersRelations_data() {
    QTest::addColumn<QString>("relation");
    QTest::newRow("reader muted the author") << u"mute_users"_s;
    QTest::newRow("reader muted the author's posts") << u"mute_post_users"_s;
    QTest::newRow("reader blocked the author") << u"reader-blocks"_s;
    QTest::newRow("author blocked the reader") << u"author-blocks"_s;
    QTest::newRow("author keeps all posts for followers") << u"author-followers-only"_s;
    QTest::newRow("author's profile is locked") << u"author-locked"_s;
}

void PostsAttacksTest::anonymousPostIgnoresTheReadersRelations() {
    QFETCH(QString, relation);
    PolicyUser author = h.createUser(u"anon-author"_s);
    PolicyUser reader = h.createUser(u"anon-reader"_s);
    QVERIFY(!author.id.isEmpty() && !reader.id.isEmpty());

    // The post is stored first, so each relation is set up against a post that already exists.
    const CallOutcome post =
        insertPost(author, {{u"is_anonymous"_s, true}, {u"anonymous_name"_s, u"ظل"_s}});
    QVERIFY2(post.ok(), post.error ? post.error->what() : "");
    const QString id = post.data.toObject().value(u"id"_s).toString();

    // The two mute tags are table names and both tables take the same columns, so the tag is
    // passed on as the table: mute_post_users puts the reader as user_id and the author as
    // muted_user_id into mute_post_users.
    if (relation.startsWith(u"mute_"_s))
        QVERIFY(insertAs(reader, relation,
                         {{u"user_id"_s, reader.id}, {u"muted_user_id"_s, author.id}}));
    if (relation == u"reader-blocks")
        QVERIFY(insertAs(reader, u"blocks"_s,
                         {{u"user_id"_s, reader.id}, {u"blocked_user_id"_s, author.id}}));
    // The same table as for reader-blocks with the two ids swapped, and written by the author,
    // since user_id is the blocking side.
    if (relation == u"author-blocks")
        QVERIFY(insertAs(author, u"blocks"_s,
                         {{u"user_id"_s, author.id}, {u"blocked_user_id"_s, reader.id}}));
    if (relation == u"author-followers-only")
        QVERIFY(h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + author.id,
                        QJsonObject{{u"posts_privacy"_s, u"followers"_s}})
                    .ok());
    if (relation == u"author-locked")
        QVERIFY(h.admin("PATCH", u"/rest/v1/profiles?id=eq."_s + author.id,
                        QJsonObject{{u"profile_locked"_s, true}})
                    .ok());

    const CallOutcome feed = runCall(
        reader.client->from(u"posts_feed"_s).select(u"id,user_id"_s).eq(u"id"_s, id).execute());
    QVERIFY(feed.ok());
    // Presence is checked first: a failed QVERIFY ends the case, so first() in the next check has
    // a row to return. There user_id must be present and null, as isNull() is false for a missing
    // key.
    QVERIFY(containsId(feed.data, id));
    QVERIFY(feed.data.toArray().first().toObject().value(u"user_id"_s).isNull());
    // Seeing the post is not enough: a refused reaction or comment would tell the reader about the
    // author just as a missing post does.
    QVERIFY(insertAs(reader, u"reactions"_s,
                     {{u"post_id"_s, id}, {u"user_id"_s, reader.id}, {u"type"_s, u"like"_s}}));
    QVERIFY(insertAs(reader, u"comments"_s,
                     {{u"post_id"_s, id}, {u"user_id"_s, reader.id}, {u"content"_s, u"تعليق"_s}}));
}

void PostsAttacksTest::anonymousPostTakesNoFollowersGate_data() {
    QTest::addColumn<QJsonObject>("post");
    QTest::addColumn<bool>("stored");
    const QJsonObject anonymous{{u"is_anonymous"_s, true}};
    // Copying a QJsonObject gives an independent value, so each variant adds one field to the
    // anonymous base and leaves the base unchanged.
    QJsonObject followersOnly = anonymous;
    followersOnly.insert(u"posts_privacy"_s, u"followers"_s);
    QJsonObject followersComment = anonymous;
    followersComment.insert(u"comment_permission"_s, u"followers"_s);
    QJsonObject noComments = anonymous;
    noComments.insert(u"comment_permission"_s, u"none"_s);
    QTest::newRow("anonymous, for followers") << followersOnly << false;
    QTest::newRow("anonymous, followers comment") << followersComment << false;
    // Accepted because none treats readers alike, while followers depends on who follows the
    // author.
    QTest::newRow("anonymous, no comments") << noComments << true;
    // The control: with a named author both followers settings are accepted, so the refusals above
    // come from the anonymity and not from the settings.
    QTest::newRow("named, for followers") << QJsonObject{{u"posts_privacy"_s, u"followers"_s},
                                                         {u"comment_permission"_s, u"followers"_s}}
                                          << true;
}

void PostsAttacksTest::anonymousPostTakesNoFollowersGate() {
    QFETCH(QJsonObject, post);
    QFETCH(bool, stored);
    PolicyUser author = h.createUser(u"gate-author"_s);
    QVERIFY(!author.id.isEmpty());
    QCOMPARE(insertPost(author, post).ok(), stored);
    // Nor can a stored anonymous post be switched to a followers gate afterwards.
    if (stored && post.value(u"is_anonymous"_s).toBool()) {
        // Only the row without comments gets here, being both stored and anonymous. The update has
        // to fail with an error, and matching by user_id is enough because this new author has
        // just one post.
        const CallOutcome changed =
            runCall(author.client->from(u"posts"_s)
                        .update(QJsonObject{{u"posts_privacy"_s, u"followers"_s}})
                        .eq(u"user_id"_s, author.id)
                        .execute());
        QVERIFY(!changed.ok());
    }
}

void PostsAttacksTest::reactionsAreHiddenAcrossABlock() {
    PolicyUser author = h.createUser(u"react-author"_s);
    PolicyUser reactor = h.createUser(u"react-reactor"_s);
    PolicyUser reader = h.createUser(u"react-reader"_s);
    QVERIFY(!author.id.isEmpty() && !reactor.id.isEmpty() && !reader.id.isEmpty());
    const CallOutcome post = insertPost(author, {});
    QVERIFY(post.ok());
    const QString id = post.data.toObject().value(u"id"_s).toString();
    QVERIFY(insertAs(reactor, u"reactions"_s,
                     {{u"post_id"_s, id}, {u"user_id"_s, reactor.id}, {u"type"_s, u"love"_s}}));
    QVERIFY(insertAs(reader, u"reactions"_s,
                     {{u"post_id"_s, id}, {u"user_id"_s, reader.id}, {u"type"_s, u"like"_s}}));
    // Comes after both reactions, so the block has to hide rows that already exist. It is set in
    // one direction only, by the reactor, yet both sides are expected to lose sight of each other.
    QVERIFY(insertAs(reactor, u"blocks"_s,
                     {{u"user_id"_s, reactor.id}, {u"blocked_user_id"_s, reader.id}}));

    // Returns the ids of the users whose reactions are visible to who. They are sorted because the
    // query sets no order and the comparisons below need one.
    const auto reactors = [&](PolicyUser& who) {
        QStringList out;
        const CallOutcome o = runCall(
            who.client->from(u"reactions"_s).select(u"user_id"_s).eq(u"post_id"_s, id).execute());
        for (const QJsonValue& row : o.data.toArray())
            out << row.toObject().value(u"user_id"_s).toString();
        out.sort();
        return out;
    };
    // Neither side of the block sees the other's reaction; the author sees both.
    QCOMPARE(reactors(reader), QStringList{reader.id});
    QCOMPARE(reactors(reactor), QStringList{reactor.id});
    QStringList both{reader.id, reactor.id};
    both.sort();
    QCOMPARE(reactors(author), both);
}

void PostsAttacksTest::storyTimesAreTheServers() {
    PolicyUser author = h.createUser(u"story-author"_s);
    QVERIFY(!author.id.isEmpty());
    // The 60 seconds on either side of the test's own clock leave room for a difference between
    // this machine's time and the server's.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    const CallOutcome o =
        runCall(author.client->from(u"stories"_s)
                    .insert(QJsonObject{{u"user_id"_s, author.id},
                                        {u"created_at"_s, u"2998-01-01T00:00:00Z"_s},
                                        {u"expires_at"_s, u"2999-01-01T00:00:00Z"_s}})
                    .select(u"created_at,expires_at"_s)
                    .single()
                    .execute());
    QVERIFY2(o.ok(), o.error ? o.error->what() : "");
    const QDateTime created = QDateTime::fromString(
        o.data.toObject().value(u"created_at"_s).toString(), Qt::ISODateWithMs);
    const QDateTime expires = QDateTime::fromString(
        o.data.toObject().value(u"expires_at"_s).toString(), Qt::ISODateWithMs);
    QVERIFY(created.isValid() && expires.isValid());
    QVERIFY(created >= before && created <= QDateTime::currentDateTimeUtc().addSecs(60));
    // A day is 86,400 seconds. Had the client's two dates been kept, the span would be 365 days,
    // or 31,536,000 seconds.
    QCOMPARE(created.secsTo(expires), 24 * 3600);
}

// One statement holds a bounded number of rows on every table a user writes; a comment
// mention names a comment of the post; the analytics counters take a bounded amount a user.
void PostsAttacksTest::volumeOnUserTablesIsBounded() {
    PolicyUser writer = h.createUser(u"volume"_s);
    PolicyUser other = h.createUser(u"volume-other"_s);
    QVERIFY(!writer.id.isEmpty() && !other.id.isEmpty());
    // Builds one JSON array of equal rows; sent as one insert, it reaches the backend as a single
    // statement, which is what the limit applies to.
    const auto many = [](int count, const QJsonObject& row) {
        QJsonArray out;
        for (int i = 0; i < count; ++i)
            out.append(row);
        return out;
    };
    const QJsonObject event{{u"user_id"_s, writer.id}, {u"event_key"_s, u"feed_view"_s}};
    QVERIFY(
        !runCall(writer.client->from(u"feed_events"_s).insert(many(101, event)).execute()).ok());
    // Together with the refusal of 101 rows this fixes the limit at exactly 100.
    QVERIFY(runCall(writer.client->from(u"feed_events"_s).insert(many(100, event)).execute()).ok());
    const QJsonObject log{{u"user_id"_s, writer.id}, {u"type"_s, u"view"_s}};
    QVERIFY(
        !runCall(writer.client->from(u"activity_logs"_s).insert(many(101, log)).execute()).ok());

    // Tables of later areas too: one reader of a chat filing reports by the hundred.
    const CallOutcome chat =
        runCall(writer.client
                    ->rpc(u"get_or_create_chat"_s,
                          halvio::supabase::RpcArguments().add(u"p_other_user_id"_s, other.id))
                    .execute());
    QVERIFY(chat.ok());
    // The chat procedure returns the id as a bare string. Two such reports are accepted further
    // down, which shows that the 101 were refused for their number and not for their content.
    const QJsonObject report{{u"chat_id"_s, chat.data.toString()}, {u"reason"_s, u"spam"_s}};
    QVERIFY(
        !runCall(writer.client->from(u"chat_reports"_s).insert(many(101, report)).execute()).ok());
    QVERIFY(runCall(writer.client->from(u"chat_reports"_s).insert(many(2, report)).execute()).ok());

    const CallOutcome post = insertPost(other, {});
    QVERIFY(post.ok());
    const QString postId = post.data.toObject().value(u"id"_s).toString();
    // A random id that belongs to no comment, while the post and both users exist.
    const QString madeUp = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVERIFY(!runCall(writer.client->from(u"mentions"_s)
                         .insert(QJsonObject{{u"post_id"_s, postId},
                                             {u"comment_id"_s, madeUp},
                                             {u"mentioned_user_id"_s, other.id},
                                             {u"created_by_user_id"_s, writer.id}})
                         .execute())
                 .ok());

    // The made-up id keeps the counter's key unique to this run, so it starts without earlier
    // amounts.
    const QString key = u"attack-"_s + madeUp;
    const auto hour = [] { return QDateTime::currentDateTimeUtc().toSecsSinceEpoch() / 3600; };
    const qint64 startHour = hour();
    // Asks for 15 times 100, that is 1500. Each call must succeed even after the budget of 1000 is
    // used up; the excess is dropped without an error.
    for (int i = 0; i < 15; ++i)
        QVERIFY(runCall(writer.client
                            ->rpc(u"increment_analytics_counter"_s,
                                  {{u"counter_key"_s, key}, {u"by"_s, 100}})
                            .execute())
                    .ok());
    const CallOutcome counter =
        h.admin("GET", u"/rest/v1/analytics_counters?counter_key=eq."_s + key);
    QVERIFY(counter.ok());
    // Within one hour the value must be exactly 1000. If the hour changed during the run, the
    // value is compared with the smaller of itself and 1500, so anything up to 1500 passes, for
    // example 1000 from ten calls before the change and 500 from five after it.
    const qint64 value = counter.data.toArray().first().toObject().value(u"value"_s).toInteger();
    // The budget is hourly: a run across the hour may add a second one.
    QCOMPARE(value, hour() == startHour ? 1000 : qMin<qint64>(value, 1500));
}

QTEST_GUILESS_MAIN(PostsAttacksTest)
#include "posts_attacks_test.moc"
