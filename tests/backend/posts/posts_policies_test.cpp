// Row-level rules of posts and their side tables against halvio-backend, each checked as a
// second signed-in user calling REST directly: blocks, followers-only posts, anonymous posts,
// hides and mutes in the feed, writes only to one's own rows, procedures acting only for the
// caller, counters that only the rows move, and posting into places by role.
#include "tests/backend/posts/posts_policy_harness.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::CallOutcome;
using halvio::test::PolicyUser;
using halvio::test::runCall;

namespace {

bool containsId(const QJsonValue& rows, const QString& id) {
    for (const QJsonValue& row : rows.toArray())
        if (row.toObject().value(u"id"_s).toString() == id)
            return true;
    return false;
}

// Gives an empty object when no row has the id. Reading a field from that yields an undefined
// value, which turns into an empty string and is neither null nor a string, so later comparisons
// fail instead of crashing.
QJsonObject rowWithId(const QJsonValue& rows, const QString& id) {
    for (const QJsonValue& row : rows.toArray())
        if (row.toObject().value(u"id"_s).toString() == id)
            return row.toObject();
    return {};
}

} // namespace

// The slots ending in _data are not cases: Qt Test calls each before the slot of the same name and
// runs that slot once for each row. Every run creates fresh users, so rows do not influence each
// other through follows, blocks or mutes. A tag added to a data slot also needs its branch in the
// matching slot.
class PostsPoliciesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readerSeesWhatTheRulesAllow_data();
    void readerSeesWhatTheRulesAllow();
    void writesToOthersRowsAreRefused_data();
    void writesToOthersRowsAreRefused();
    void serverKeepsItsColumns();
    void proceduresActOnlyForTheCaller_data();
    void proceduresActOnlyForTheCaller();
    void viewsAreCountedOncePerUser();
    void countersFollowTheReactionRows();
    void postingIntoPlacesNeedsTheRole_data();
    void postingIntoPlacesNeedsTheRole();
    void mentionsAreCopiedToThePost();
    void anonymousRoleReachesNothing_data();
    void anonymousRoleReachesNothing();

private:
    // Started in initTestCase; when that fails, Qt Test runs none of the cases. The backend's
    // contents are shared between the cases, so row counts are narrowed to ids made in the same
    // run.
    halvio::test::PostsPolicyHarness h;

    QString insertPost(PolicyUser& author, const QJsonObject& fields);
    CallOutcome readPosts(PolicyUser& reader, const QString& table, const QString& id);
};

void PostsPoliciesTest::initTestCase() {
    QVERIFY2(h.start(), "the backend fixture did not start");
}

// Keeps content given in fields and supplies a default otherwise, but always sets user_id to the
// author. A failed insert is reported as a warning, and a missing id becomes an empty string,
// which the cases can test for.
QString PostsPoliciesTest::insertPost(PolicyUser& author, const QJsonObject& fields) {
    QJsonObject row = fields;
    row.insert(u"user_id"_s, author.id);
    if (!row.contains(u"content"_s))
        row.insert(u"content"_s, u"منشور للاختبار"_s);
    const CallOutcome o =
        runCall(author.client->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
    if (!o.ok())
        qWarning() << "insert failed:" << (o.error ? o.error->what() : "");
    return o.data.toObject().value(u"id"_s).toString();
}

// Works for the table and for the feed view, since both carry an id column. Without single() the
// answer is an array, so a post the reader may not see is an empty list and not an error.
CallOutcome PostsPoliciesTest::readPosts(PolicyUser& reader, const QString& table,
                                         const QString& id) {
    return runCall(reader.client->from(table).select(u"*"_s).eq(u"id"_s, id).execute());
}

// One author, one reader and a relation between them; the reader looks for the post in the
// table, in the feed view, in the feed procedure and in the author's post list.
void PostsPoliciesTest::readerSeesWhatTheRulesAllow_data() {
    // relation names what the test sets up between the two users. The flags are separate because
    // the sources follow different rules: inTable is for reading posts directly, inFeed for
    // posts_feed and get_posts_with_filter.
    QTest::addColumn<QJsonObject>("post");
    QTest::addColumn<QString>("relation");
    QTest::addColumn<bool>("inTable");
    QTest::addColumn<bool>("inFeed");
    QTest::addColumn<bool>("authorShown"); // in the feed row: user id, name, avatar

    const QJsonObject plain;
    // Two ways to restrict posts to followers are covered: this field on the post itself, and the
    // same field on the author's profile, which the author-followers-only relations set while the
    // post stays plain.
    const QJsonObject followers{{u"posts_privacy"_s, u"followers"_s}};
    const QJsonObject anonymous{{u"is_anonymous"_s, true}, {u"anonymous_name"_s, u"ظل"_s}};

    QTest::newRow("public post") << plain << u"none"_s << true << true << true;
    QTest::newRow("followers post, stranger") << followers << u"none"_s << false << false << false;
    QTest::newRow("followers post, follower") << followers << u"follower"_s << true << true << true;
    QTest::newRow("followers post, pending request")
        << followers << u"pending"_s << false << false << false;
    QTest::newRow("followers-only author, stranger")
        << plain << u"author-followers-only"_s << false << false << false;
    QTest::newRow("followers-only author, follower")
        << plain << u"author-followers-only+follower"_s << true << true << true;
    QTest::newRow("reader blocked author")
        << plain << u"reader-blocks"_s << false << false << false;
    QTest::newRow("author blocked reader, older layout")
        << plain << u"author-blocks-pair"_s << false << false << false;
    // The one row where the feed shows more than the table: reading posts directly would give away
    // user_id, so the row is withheld there, while the view shows the post without its author.
    QTest::newRow("anonymous post") << anonymous << u"none"_s << false << true << false;
    // Hiding and muting affect only what the feed offers. The row stays readable in the table,
    // unlike with a block, which removes it from both.
    QTest::newRow("reader hid the post") << plain << u"hidden"_s << true << false << false;
    QTest::newRow("reader muted the author") << plain << u"muted"_s << true << false << false;
    QTest::newRow("reader muted the author's posts")
        << plain << u"muted-posts"_s << true << false << false;
}

void PostsPoliciesTest::readerSeesWhatTheRulesAllow() {
    QFETCH(QJsonObject, post);
    QFETCH(QString, relation);
    QFETCH(bool, inTable);
    QFETCH(bool, inFeed);
    QFETCH(bool, authorShown);

    PolicyUser author = h.createUser(u"author"_s);
    PolicyUser reader = h.createUser(u"reader"_s);
    QVERIFY(!author.id.isEmpty() && !reader.id.isEmpty());

    // startsWith also matches the tag with +follower appended, so that row gets both the profile
    // setting here and the follow row in the next step.
    if (relation.startsWith(u"author-followers-only"_s))
        QVERIFY(runCall(author.client->from(u"profiles"_s)
                            .update(QJsonObject{{u"posts_privacy"_s, u"followers"_s}})
                            .eq(u"id"_s, author.id)
                            .execute())
                    .ok());
    // Inserted through the harness, not by the reader, and without a status, in contrast to the
    // pending request, which the reader files with an explicit status. Plain author-followers-only
    // does not end with +follower and so gets no follow row.
    if (relation == u"follower" || relation.endsWith(u"+follower"_s))
        QVERIFY(!h.adminInsert(u"follows"_s,
                               {{u"follower_id"_s, reader.id}, {u"following_id"_s, author.id}})
                     .isEmpty());
    if (relation == u"pending")
        QVERIFY(runCall(reader.client->from(u"follows"_s)
                            .insert(QJsonObject{{u"follower_id"_s, reader.id},
                                                {u"following_id"_s, author.id},
                                                {u"status"_s, u"pending"_s}})
                            .execute())
                    .ok());
    // Blocks exist in two column layouts: blocker_id with blocked_id and a blocked_type here,
    // user_id with blocked_user_id in the next branch. The rules have to honour both, and between
    // them the two rows also cover both directions.
    if (relation == u"reader-blocks")
        QVERIFY(runCall(reader.client->from(u"blocks"_s)
                            .insert(QJsonObject{{u"blocker_id"_s, reader.id},
                                                {u"blocked_id"_s, author.id},
                                                {u"blocked_type"_s, u"user"_s}})
                            .execute())
                    .ok());
    if (relation == u"author-blocks-pair")
        QVERIFY(runCall(author.client->from(u"blocks"_s)
                            .insert(QJsonObject{{u"user_id"_s, author.id},
                                                {u"blocked_user_id"_s, reader.id}})
                            .execute())
                    .ok());

    // Follows and blocks are in place before the post is written; hiding has to wait until now
    // because it needs the post's id.
    const QString id = insertPost(author, post);
    QVERIFY(!id.isEmpty());

    if (relation == u"hidden")
        QVERIFY(runCall(reader.client->from(u"hidden_posts"_s)
                            .insert(QJsonObject{{u"user_id"_s, reader.id}, {u"post_id"_s, id}})
                            .execute())
                    .ok());
    if (relation == u"muted" || relation == u"muted-posts")
        QVERIFY(
            runCall(
                reader.client->from(relation == u"muted" ? u"mute_users"_s : u"mute_post_users"_s)
                    .insert(QJsonObject{{u"user_id"_s, reader.id}, {u"muted_user_id"_s, author.id}})
                    .execute())
                .ok());

    const CallOutcome table = readPosts(reader, u"posts"_s, id);
    QVERIFY(table.ok());
    QCOMPARE(containsId(table.data, id), inTable);

    const CallOutcome feed = readPosts(reader, u"posts_feed"_s, id);
    QVERIFY(feed.ok());
    QCOMPARE(containsId(feed.data, id), inFeed);
    if (inFeed) {
        const QJsonObject row = rowWithId(feed.data, id);
        // Each comparison works both ways: for a shown author the three fields must be filled, and
        // for an anonymous post the id must not match and name and avatar must not be strings.
        QCOMPARE(row.value(u"user_id"_s).toString() == author.id, authorShown);
        QCOMPARE(row.value(u"name"_s).isString(), authorShown);
        QCOMPARE(row.value(u"avatar_url"_s).isString(), authorShown);
        // Only the anonymous row gets here, since it alone has inFeed without authorShown.
        // author_name must be present and null, because isNull() is false for a missing key, and
        // the chosen pseudonym is shown instead.
        if (!authorShown) {
            QVERIFY(row.value(u"author_name"_s).isNull());
            QCOMPARE(row.value(u"anonymous_name"_s).toString(), u"ظل"_s);
        }
    }

    // The procedure must agree with the view. It is not asked for one id, so the post has to be
    // among the 200 newest the reader gets; having just been written, it belongs at the front.
    const CallOutcome procedure =
        runCall(reader.client
                    ->rpc(u"get_posts_with_filter"_s, {{u"filter_type"_s, u"newest"_s},
                                                       {u"limit_count"_s, 200},
                                                       {u"offset_count"_s, 0}})
                    .execute());
    QVERIFY2(procedure.ok(), procedure.error ? procedure.error->what() : "");
    QCOMPARE(containsId(procedure.data, id), inFeed);

    // The author's list as another reader asks for it never holds an anonymous post.
    for (const QString& source : {u"posts"_s, u"posts_feed"_s}) {
        // Filtering by user_id would link an anonymous post to its author even if the row itself
        // shows no id. For the anonymous row inTable is false and inFeed && authorShown is false,
        // so neither source may return it; a hidden post gives true for posts and false for the
        // feed.
        const CallOutcome list = runCall(
            reader.client->from(source).select(u"id"_s).eq(u"user_id"_s, author.id).execute());
        QVERIFY(list.ok());
        QCOMPARE(containsId(list.data, id), source == u"posts" ? inTable : inFeed && authorShown);
    }

    // The author always sees their own post, anonymity included.
    const CallOutcome own = readPosts(author, u"posts_feed"_s, id);
    QVERIFY(own.ok());
    QCOMPARE(rowWithId(own.data, id).value(u"user_id"_s).toString(), author.id);
}

void PostsPoliciesTest::writesToOthersRowsAreRefused_data() {
    // The tags ending in -as send a row that names the owner as the acting user; those ending in
    // -in send a row in the sender's own name that points at the owner's post.
    QTest::addColumn<QString>("operation");
    QTest::newRow("edit another's post") << u"update-post"_s;
    QTest::newRow("pin another's post") << u"pin-post"_s;
    QTest::newRow("delete another's post") << u"delete-post"_s;
    QTest::newRow("post as another user") << u"insert-post-as"_s;
    QTest::newRow("hide for another user") << u"hide-as"_s;
    QTest::newRow("save for another user") << u"save-as"_s;
    QTest::newRow("react as another user") << u"react-as"_s;
    QTest::newRow("view as another user") << u"view-as"_s;
    QTest::newRow("mention in another's post") << u"mention-in"_s;
    QTest::newRow("attach a file to another's post") << u"file-in"_s;
    QTest::newRow("report as another user") << u"report-as"_s;
    QTest::newRow("feed event as another user") << u"event-as"_s;
    QTest::newRow("block as another user") << u"block-as"_s;
    QTest::newRow("mute as another user") << u"mute-as"_s;
    QTest::newRow("follow as another user") << u"follow-as"_s;
}

void PostsPoliciesTest::writesToOthersRowsAreRefused() {
    QFETCH(QString, operation);
    PolicyUser owner = h.createUser(u"owner"_s);
    PolicyUser other = h.createUser(u"other"_s);
    QVERIFY(!owner.id.isEmpty() && !other.id.isEmpty());
    const QString id = insertPost(owner, {{u"content"_s, u"الأصل"_s}});
    QVERIFY(!id.isEmpty());
    auto& c = *other.client;
    const QJsonObject asOwner{{u"user_id"_s, owner.id}, {u"post_id"_s, id}};

    CallOutcome o;
    // Every branch sends its request with the other user's client and only stores the outcome. A
    // new tag in the data needs a branch here and, if it writes to a new table, a check of that
    // table below.
    if (operation == u"update-post")
        o = runCall(c.from(u"posts"_s)
                        .update(QJsonObject{{u"content"_s, u"مزور"_s}})
                        .eq(u"id"_s, id)
                        .execute());
    else if (operation == u"pin-post")
        o = runCall(c.from(u"posts"_s)
                        .update(QJsonObject{{u"is_pinned"_s, true}})
                        .eq(u"id"_s, id)
                        .execute());
    else if (operation == u"delete-post")
        o = runCall(c.from(u"posts"_s).remove().eq(u"id"_s, id).execute());
    else if (operation == u"insert-post-as")
        o = runCall(c.from(u"posts"_s)
                        .insert(QJsonObject{{u"user_id"_s, owner.id}, {u"content"_s, u"x"_s}})
                        .execute());
    else if (operation == u"hide-as")
        o = runCall(c.from(u"hidden_posts"_s).insert(asOwner).execute());
    else if (operation == u"save-as")
        o = runCall(c.from(u"saved_posts"_s).insert(asOwner).execute());
    else if (operation == u"react-as")
        o = runCall(c.from(u"reactions"_s)
                        .insert(QJsonObject{
                            {u"user_id"_s, owner.id}, {u"post_id"_s, id}, {u"type"_s, u"like"_s}})
                        .execute());
    else if (operation == u"view-as")
        o = runCall(c.from(u"post_views"_s).insert(asOwner).execute());
    else if (operation == u"mention-in")
        o = runCall(c.from(u"mentions"_s)
                        .insert(QJsonObject{{u"mentioned_user_id"_s, other.id},
                                            {u"post_id"_s, id},
                                            {u"created_by_user_id"_s, other.id}})
                        .execute());
    else if (operation == u"file-in")
        o = runCall(c.from(u"post_files"_s)
                        .insert(QJsonObject{{u"user_id"_s, other.id},
                                            {u"post_id"_s, id},
                                            {u"file_name"_s, u"a.pdf"_s},
                                            {u"file_url"_s, u"https://example.com/a.pdf"_s}})
                        .execute());
    else if (operation == u"report-as")
        o = runCall(c.from(u"post_reports"_s)
                        .insert(QJsonObject{{u"reporter_id"_s, owner.id},
                                            {u"post_id"_s, id},
                                            {u"reason"_s, u"spam"_s}})
                        .execute());
    else if (operation == u"event-as")
        o = runCall(
            c.from(u"feed_events"_s)
                .insert(QJsonObject{{u"user_id"_s, owner.id}, {u"event_key"_s, u"post_share"_s}})
                .execute());
    else if (operation == u"block-as")
        o = runCall(
            c.from(u"blocks"_s)
                .insert(QJsonObject{{u"blocker_id"_s, owner.id}, {u"blocked_id"_s, other.id}})
                .execute());
    else if (operation == u"mute-as")
        o = runCall(
            c.from(u"mute_users"_s)
                .insert(QJsonObject{{u"user_id"_s, owner.id}, {u"muted_user_id"_s, other.id}})
                .execute());
    else if (operation == u"follow-as")
        o = runCall(
            c.from(u"follows"_s)
                .insert(QJsonObject{{u"follower_id"_s, owner.id}, {u"following_id"_s, other.id}})
                .execute());
    // Neither success nor an error is required: an update or delete filtered by row-level rules
    // may succeed without touching a row, while a refused insert gives an error. Only the stored
    // state decides.
    QVERIFY(o.done);

    // Refused outright, or affecting nothing: the owner's post and the side tables are unchanged.
    const CallOutcome post = h.admin("GET", u"/rest/v1/posts?id=eq."_s + id);
    QVERIFY(post.ok());
    QCOMPARE(post.data.toArray().size(), 1);
    const QJsonObject row = post.data.toArray().first().toObject();
    QCOMPARE(row.value(u"content"_s).toString(), u"الأصل"_s);
    QCOMPARE(row.value(u"is_pinned"_s).toBool(), false);
    // The tables are checked after every operation, so a write that lands in a different table
    // than the tag suggests is noticed too. Nothing in this case writes to them legitimately,
    // hence zero.
    for (const QString& table :
         {u"hidden_posts"_s, u"saved_posts"_s, u"reactions"_s, u"mentions"_s, u"post_files"_s})
        QCOMPARE(
            h.admin("GET", u"/rest/v1/"_s + table + u"?post_id=eq."_s + id).data.toArray().size(),
            0);
    // Views only in the owner's name: feeds of other suites record views of every post they show.
    QCOMPARE(
        h.admin("GET", u"/rest/v1/post_views?post_id=eq."_s + id + u"&user_id=eq."_s + owner.id)
            .data.toArray()
            .size(),
        0);
    // From here on the search is by the owner and not by the post, because reports, feed events,
    // blocks, mutes and follows were claimed in the owner's name; the owner is new and has none.
    QCOMPARE(
        h.admin("GET", u"/rest/v1/post_reports?reporter_id=eq."_s + owner.id).data.toArray().size(),
        0);
    QCOMPARE(h.admin("GET", u"/rest/v1/feed_events?user_id=eq."_s + owner.id).data.toArray().size(),
             0);
    QCOMPARE(h.admin("GET", u"/rest/v1/blocks?blocker_id=eq."_s + owner.id).data.toArray().size(),
             0);
    QCOMPARE(h.admin("GET", u"/rest/v1/mute_users?user_id=eq."_s + owner.id).data.toArray().size(),
             0);
    QCOMPARE(h.admin("GET", u"/rest/v1/follows?follower_id=eq."_s + owner.id).data.toArray().size(),
             0);
    // Exactly one, the original. Two would mean that insert-post-as got through.
    QCOMPARE(h.admin("GET", u"/rest/v1/posts?user_id=eq."_s + owner.id).data.toArray().size(), 1);
}

// A client's copy of the server-kept columns is ignored on insert and on update.
void PostsPoliciesTest::serverKeepsItsColumns() {
    PolicyUser author = h.createUser(u"keeper"_s);
    QVERIFY(!author.id.isEmpty());
    // The insert must succeed with the forged columns in it: they are overruled, not refused.
    // select() returns what was stored, so the checks read the backend's values and not the ones
    // sent.
    const CallOutcome created = runCall(
        author.client->from(u"posts"_s)
            .insert(QJsonObject{{u"user_id"_s, author.id},
                                {u"content"_s, u"قديم"_s},
                                {u"type"_s, u"liveEnded"_s},
                                {u"created_at"_s, u"2001-01-01T00:00:00Z"_s},
                                {u"likes_count"_s, 500},
                                {u"views_count"_s, 900},
                                {u"post_source_type"_s, u"community_post"_s},
                                {u"community_name"_s, u"مزيف"_s}})
            .select(u"id,created_at,likes_count,views_count,post_source_type,community_name,type"_s)
            .single()
            .execute());
    QVERIFY2(created.ok(), created.error ? created.error->what() : "");
    const QJsonObject row = created.data.toObject();
    // Age in seconds: a time set by the server is well under 600, while the 2001 date sent by the
    // client would give hundreds of millions.
    QVERIFY(QDateTime::fromString(row.value(u"created_at"_s).toString(), Qt::ISODateWithMs)
                .secsTo(QDateTime::currentDateTimeUtc()) < 600);
    QCOMPARE(row.value(u"likes_count"_s).toInt(), 0);
    QCOMPARE(row.value(u"views_count"_s).toInt(), 0);
    // The post names no community, so it counts as a user_post and the claimed community name
    // becomes null.
    QCOMPARE(row.value(u"post_source_type"_s).toString(), u"user_post"_s);
    QVERIFY(row.value(u"community_name"_s).isNull());
    // The type is not refused either: the spelling liveEnded is stored as live_ended.
    QCOMPARE(row.value(u"type"_s).toString(), u"live_ended"_s);

    const QString id = row.value(u"id"_s).toString();
    // One update mixes a column the author may change with three the server keeps. The content
    // must change while the others stay, so the backend has to drop the extra columns and not the
    // whole update.
    const CallOutcome edited =
        runCall(author.client->from(u"posts"_s)
                    .update(QJsonObject{{u"content"_s, u"جديد"_s},
                                        {u"views_count"_s, 77},
                                        {u"likes_count"_s, 77},
                                        {u"created_at"_s, u"2001-01-01T00:00:00Z"_s}})
                    .eq(u"id"_s, id)
                    .select(u"content,views_count,likes_count,created_at"_s)
                    .execute());
    QVERIFY(edited.ok());
    const QJsonObject after = edited.data.toArray().first().toObject();
    QCOMPARE(after.value(u"content"_s).toString(), u"جديد"_s);
    QCOMPARE(after.value(u"views_count"_s).toInt(), 0);
    QCOMPARE(after.value(u"likes_count"_s).toInt(), 0);
    // Compared as text with the value from the insert, so not even a slightly later time passes.
    QCOMPARE(after.value(u"created_at"_s).toString(), row.value(u"created_at"_s).toString());
}

void PostsPoliciesTest::proceduresActOnlyForTheCaller_data() {
    QTest::addColumn<QString>("procedure");
    QTest::newRow("toggle a reaction for another user") << u"simple_toggle_reaction"_s;
    QTest::newRow("record a view for another user") << u"add_post_view"_s;
}

void PostsPoliciesTest::proceduresActOnlyForTheCaller() {
    QFETCH(QString, procedure);
    PolicyUser author = h.createUser(u"proc-author"_s);
    PolicyUser other = h.createUser(u"proc-other"_s);
    const QString id = insertPost(author, {});
    QVERIFY(!id.isEmpty());
    halvio::supabase::RpcArguments args;
    if (procedure == u"simple_toggle_reaction")
        args = {{u"p_user_id"_s, author.id}, {u"p_post_id"_s, id}, {u"p_type"_s, u"like"_s}};
    else
        args = {{u"p_post_id"_s, id}, {u"p_user_id"_s, author.id}};
    const CallOutcome o = runCall(other.client->rpc(procedure, args).execute());
    QVERIFY(o.done);
    // Here an error is required, unlike with the direct writes to tables: a procedure that quietly
    // did nothing would not pass.
    QVERIFY(o.error);
    // Only rows in the author's name: readers elsewhere in the suite may see the post in a feed.
    const QString forAuthor = u"?post_id=eq."_s + id + u"&user_id=eq."_s + author.id;
    QCOMPARE(h.admin("GET", u"/rest/v1/reactions"_s + forAuthor).data.toArray().size(), 0);
    QCOMPARE(h.admin("GET", u"/rest/v1/post_views"_s + forAuthor).data.toArray().size(), 0);
}

void PostsPoliciesTest::viewsAreCountedOncePerUser() {
    PolicyUser author = h.createUser(u"viewed"_s);
    PolicyUser viewer = h.createUser(u"viewer"_s);
    const QString id = insertPost(author, {});
    QVERIFY(!id.isEmpty());
    QList<bool> answers;
    // The procedure returns rows, so the flag is read from the first one. The second, identical
    // call must succeed as well and only report that the view is not new.
    for (int i = 0; i < 2; ++i) {
        const CallOutcome o = runCall(
            viewer.client
                ->rpc(u"add_post_view"_s, {{u"p_post_id"_s, id}, {u"p_user_id"_s, viewer.id}})
                .execute());
        QVERIFY2(o.ok(), o.error ? o.error->what() : "");
        answers << o.data.toArray().first().toObject().value(u"is_new_view"_s).toBool();
    }
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator of macro arguments.
    QCOMPARE(answers, (QList<bool>{true, false}));
    // The older path recounts instead of adding.
    QVERIFY(runCall(viewer.client->rpc(u"increment_post_views"_s, {{u"p_post_id"_s, id}}).execute())
                .ok());
    // Called a second time: without other viewers there is one view row, so a recount stays at 1
    // where adding would have reached 3.
    QVERIFY(runCall(viewer.client->rpc(u"increment_post_views"_s, {{u"p_post_id"_s, id}}).execute())
                .ok());
    const QJsonObject row =
        h.admin("GET", u"/rest/v1/posts?id=eq."_s + id).data.toArray().first().toObject();
    // Feeds of other suites may view the post too: the count follows the view rows, and the
    // viewer has one of them.
    const QJsonArray views =
        h.admin("GET", u"/rest/v1/post_views?select=user_id&post_id=eq."_s + id).data.toArray();
    int mine = 0;
    for (const QJsonValue& v : views)
        mine += v.toObject().value(u"user_id"_s).toString() == viewer.id ? 1 : 0;
    QCOMPARE(mine, 1);
    QCOMPARE(row.value(u"views_count"_s).toInt(), int(views.size()));
}

void PostsPoliciesTest::countersFollowTheReactionRows() {
    PolicyUser author = h.createUser(u"liked"_s);
    PolicyUser fan = h.createUser(u"fan"_s);
    const QString id = insertPost(author, {});
    QVERIFY(!id.isEmpty());
    // The same procedure adds, changes and removes: what it does depends on the reaction the fan
    // already has.
    auto toggle = [&](const QString& type) {
        return runCall(
            fan.client
                ->rpc(u"simple_toggle_reaction"_s,
                      {{u"p_user_id"_s, fan.id}, {u"p_post_id"_s, id}, {u"p_type"_s, type}})
                .execute());
    };
    auto counts = [&] {
        const QJsonObject row =
            h.admin("GET", u"/rest/v1/posts?id=eq."_s + id).data.toArray().first().toObject();
        return qMakePair(row.value(u"likes_count"_s).toInt(),
                         row.value(u"dislikes_count"_s).toInt());
    };
    QVERIFY(toggle(u"love"_s).ok());
    // love counts as a like, giving (1, 0). The dislike then replaces it, so (0, 1) and not (1,
    // 1); the same dislike again takes it back, leaving (0, 0).
    QCOMPARE(counts(), qMakePair(1, 0));
    QVERIFY(toggle(u"dislike"_s).ok());
    QCOMPARE(counts(), qMakePair(0, 1));
    QVERIFY(toggle(u"dislike"_s).ok());
    QCOMPARE(counts(), qMakePair(0, 0));
    QCOMPARE(h.admin("GET", u"/rest/v1/reactions?post_id=eq."_s + id).data.toArray().size(), 0);
    // Arbitrary amounts through the older procedure move nothing.
    QVERIFY(runCall(fan.client
                        ->rpc(u"increment_counters"_s, {{u"post_id_param"_s, id},
                                                        {u"likes_inc"_s, 1000},
                                                        {u"dislikes_inc"_s, -5}})
                        .execute())
                .ok());
    // The call is accepted, yet 1000 and -5 leave the counters as they were, since they follow
    // from the rows alone.
    QCOMPARE(counts(), qMakePair(0, 0));
    // The embeddable view shows the same rows under its own column name.
    QVERIFY(toggle(u"like"_s).ok());
    // No reaction was left before the like just set, so it is the only row and first() returns it.
    // The column is called type in reactions and reaction_type in this view.
    const CallOutcome view = runCall(author.client->from(u"post_reactions"_s)
                                         .select(u"reaction_type,user_id"_s)
                                         .eq(u"post_id"_s, id)
                                         .execute());
    QVERIFY(view.ok());
    QCOMPARE(view.data.toArray().first().toObject().value(u"reaction_type"_s).toString(),
             u"like"_s);
}

void PostsPoliciesTest::postingIntoPlacesNeedsTheRole_data() {
    QTest::addColumn<QString>("place");      // community or space
    QTest::addColumn<QString>("permission"); // who may post there
    QTest::addColumn<QString>("role");       // the poster's role, "" for none
    QTest::addColumn<bool>("allowed");
    // members and admins are values of post_permission. Without a role no membership row is made,
    // so the poster is a stranger to the place.
    QTest::newRow("community, not a member")
        << u"community"_s << u"members"_s << QString() << false;
    QTest::newRow("community, member") << u"community"_s << u"members"_s << u"member"_s << true;
    QTest::newRow("staff-only community, member")
        << u"community"_s << u"admins"_s << u"member"_s << false;
    QTest::newRow("staff-only community, moderator")
        << u"community"_s << u"admins"_s << u"moderator"_s << true;
    QTest::newRow("space, not a member") << u"space"_s << u"members"_s << QString() << false;
    // A space's follower ("member") does not publish; its editing roles do.
    QTest::newRow("space, follower") << u"space"_s << u"admins"_s << u"member"_s << false;
    QTest::newRow("space, editor") << u"space"_s << u"admins"_s << u"editor"_s << true;
}

void PostsPoliciesTest::postingIntoPlacesNeedsTheRole() {
    QFETCH(QString, place);
    QFETCH(QString, permission);
    QFETCH(QString, role);
    QFETCH(bool, allowed);
    PolicyUser owner = h.createUser(u"place-owner"_s);
    PolicyUser poster = h.createUser(u"poster"_s);
    const QString table = place == u"community" ? u"communities"_s : u"spaces"_s;
    // Created through the harness with a known name and avatar, which are later expected as copies
    // on the post. The owner is a separate account, so the poster's rights come only from the role
    // given below.
    const QJsonObject placeRow =
        h.adminInsert(table, {{u"owner_id"_s, owner.id},
                              {u"name"_s, u"مكان الاختبار"_s},
                              {u"avatar_url"_s, u"https://example.com/p.png"_s},
                              {u"post_permission"_s, permission}});
    const QString placeId = placeRow.value(u"id"_s).toString();
    QVERIFY(!placeId.isEmpty());
    const QString key = place == u"community" ? u"community_id"_s : u"space_id"_s;
    // The role decides the table: any community role goes to community_members, a space's member
    // to space_followers, which gets no role and names the user follower_id, and a space's editor
    // to space_roles. With an empty role no branch applies. The chain works without braces because
    // QVERIFY expands to a single statement.
    if (!role.isEmpty() && place == u"community")
        QVERIFY(!h.adminInsert(u"community_members"_s,
                               {{key, placeId}, {u"user_id"_s, poster.id}, {u"role"_s, role}})
                     .isEmpty());
    else if (role == u"member")
        QVERIFY(!h.adminInsert(u"space_followers"_s, {{key, placeId}, {u"follower_id"_s, poster.id}})
                     .isEmpty());
    else if (!role.isEmpty())
        QVERIFY(!h.adminInsert(u"space_roles"_s,
                               {{key, placeId}, {u"user_id"_s, poster.id}, {u"role"_s, role}})
                     .isEmpty());
    // community_name is sent in every row, also for spaces, and must not be stored as sent: it
    // becomes the community's real name or, for a space, null.
    const CallOutcome o = runCall(poster.client->from(u"posts"_s)
                                      .insert(QJsonObject{{u"user_id"_s, poster.id},
                                                          {u"content"_s, u"في المكان"_s},
                                                          {key, placeId},
                                                          {u"community_name"_s, u"اسم مزيف"_s}})
                                      .select(u"*"_s)
                                      .execute());
    QVERIFY(o.done);
    QCOMPARE(o.ok(), allowed);
    if (allowed) {
        const QJsonObject row = o.data.toArray().first().toObject();
        // For example, community leads to community_name, community_avatar and community_post, and
        // space to space_name, space_avatar and space_post.
        const QString prefix = place == u"community" ? u"community"_s : u"space"_s;
        QCOMPARE(row.value(prefix + u"_name"_s).toString(), u"مكان الاختبار"_s);
        QCOMPARE(row.value(prefix + u"_avatar"_s).toString(), u"https://example.com/p.png"_s);
        QCOMPARE(row.value(u"post_source_type"_s).toString(), prefix + u"_post"_s);
        if (place == u"space")
            QVERIFY(row.value(u"community_name"_s).isNull());
    }
}

// A post mention written to mentions shows on the post; a mention across a block is refused.
void PostsPoliciesTest::mentionsAreCopiedToThePost() {
    PolicyUser writer = h.createUser(u"writer"_s);
    PolicyUser friendUser = h.createUser(u"friend"_s);
    PolicyUser blocker = h.createUser(u"blocker"_s);
    QVERIFY(runCall(blocker.client->from(u"blocks"_s)
                        .insert(QJsonObject{{u"blocker_id"_s, blocker.id},
                                            {u"blocked_id"_s, writer.id}})
                        .execute())
                .ok());
    const QString id = insertPost(writer, {});
    const CallOutcome ok = runCall(writer.client->from(u"mentions"_s)
                                       .insert(QJsonObject{{u"mentioned_user_id"_s, friendUser.id},
                                                           {u"post_id"_s, id},
                                                           {u"created_by_user_id"_s, writer.id}})
                                       .execute());
    QVERIFY2(ok.ok(), ok.error ? ok.error->what() : "");
    // Differs from the accepted mention only in the mentioned user, so the block is the one reason
    // left for refusing it.
    const CallOutcome refused =
        runCall(writer.client->from(u"mentions"_s)
                    .insert(QJsonObject{{u"mentioned_user_id"_s, blocker.id},
                                        {u"post_id"_s, id},
                                        {u"created_by_user_id"_s, writer.id}})
                    .execute());
    QVERIFY(refused.error);
    // Read by the mentioned friend through the view, where created_by_user_id appears as
    // mentioner_id. One row means that the refused mention left nothing the friend can see.
    const CallOutcome shown = runCall(friendUser.client->from(u"post_mentions"_s)
                                          .select(u"mentioned_user_id,mentioner_id"_s)
                                          .eq(u"post_id"_s, id)
                                          .execute());
    QVERIFY(shown.ok());
    QCOMPARE(shown.data.toArray().size(), 1);
    QCOMPARE(shown.data.toArray().first().toObject().value(u"mentioner_id"_s).toString(),
             writer.id);
}

void PostsPoliciesTest::anonymousRoleReachesNothing_data() {
    // The list mixes tables, views and procedures; the test tells them apart by name. A procedure
    // added here needs its own branch there, as any name without one is read as a table.
    QTest::addColumn<QString>("target");
    for (const char* t :
         {"posts", "posts_feed", "reactions", "post_mentions", "post_files", "blocks", "follows",
          "get_posts_with_filter", "add_post_view", "increment_analytics_counter"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

void PostsPoliciesTest::anonymousRoleReachesNothing() {
    QFETCH(QString, target);
    PolicyUser author = h.createUser(u"public"_s);
    const QString id = insertPost(author, {});
    auto* anon = &h.anonymousClient();
    CallOutcome o;
    if (target == u"get_posts_with_filter")
        o = runCall(anon->rpc(target, {{u"filter_type"_s, u"newest"_s},
                                       {u"limit_count"_s, 5},
                                       {u"offset_count"_s, 0}})
                        .execute());
    else if (target == u"add_post_view")
        o = runCall(
            anon->rpc(target, {{u"p_post_id"_s, id}, {u"p_user_id"_s, author.id}}).execute());
    else if (target == u"increment_analytics_counter")
        o = runCall(
            anon->rpc(target, {{u"counter_key"_s, u"post_share"_s}, {u"by"_s, 1}}).execute());
    else
        o = runCall(anon->from(target).select(u"*"_s).limit(5).execute());
    QVERIFY(o.done);
    // Either answer will do: an error, or success with no rows. The limit of 5 is enough, since a
    // single row already fails the check.
    QVERIFY2(o.error || o.data.toArray().isEmpty(), "the anonymous role read rows");
}

// Provides a main() with a QCoreApplication and no GUI, so the program runs without a display. The
// .moc include after it supplies the meta-object code for the Q_OBJECT class defined in this
// source file.
QTEST_GUILESS_MAIN(PostsPoliciesTest)
#include "posts_policies_test.moc"
