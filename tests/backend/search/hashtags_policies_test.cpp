// Hashtags through REST, each user on a client of its own: following writes only one's own
// rows, the popular tags count distinct posts the caller can read, with their followers;
// mutes and the tag procedures answer only for the caller, a mute takes the tag's posts out of
// the muter's home feed, and reports are one per user and tag, readable by administrators only.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Runs Qt tests against a live backend, checking for each hashtag rule both what must succeed and
// what must be refused. Each test takes its signed-in users from one shared pool and makes a fresh
// tag name, so rows left by other tests do not disturb its counts. The small helpers send one
// request each and reduce the outcome to a bool, an id or a row, which the tests then compare
// between callers. Where a caller's own view could hide a change, the harness reads or writes with
// administrator rights instead. The fixture must be up before the first test runs, which
// initTestCase checks.
class HashtagsPoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Built from harness, so it has to stay declared after it: members are initialised in
    // declaration order.
    halvio::test::SignedInPool users{harness, u"hashtag-rules"_s};

    // The row is taken by value because the author's id is added to it here. Asking for the id
    // with single() makes the reply one object rather than an array; a failed insert gives an
    // empty string, which callers check before using the id.
    QString post(SignedInClient& who, QJsonObject row) {
        row.insert(u"user_id"_s, who.userId());
        const auto out =
            await(who->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }
    // The row carries no user id, so who is tagging is known to the backend only from the client
    // that sends it.
    bool tag(SignedInClient& who, const QString& name, const QString& postId) {
        return await(who->from(u"hashtags"_s)
                         .insert(QJsonObject{{u"name"_s, name}, {u"post_id"_s, postId}})
                         .execute())
            .ok();
    }
    // The owner written in the row is separate from the client that sends it, so a test can try to
    // follow in another user's name.
    bool follow(SignedInClient& who, const QString& name, const QString& userId) {
        return await(who->from(u"hashtag_follows"_s)
                         .insert(QJsonObject{{u"user_id"_s, userId}, {u"hashtag_name"_s, name}})
                         .execute())
            .ok();
    }
    // Appends ten hex digits of a random UUID. toLower() applies to that suffix alone, so a stem
    // must already be in lower case to match the stored form.
    static QString fresh(const QString& stem) {
        return stem + QUuid::createUuid().toString(QUuid::Id128).left(10).toLower();
    }
    // The popular row of `name` as `who` sees it; empty when the tag is not among the first
    // hundred.
    QJsonObject popularRow(SignedInClient& who, const QString& name) {
        // A tag beyond the first hundred and a call that returned no value both end as an empty
        // object, so tests that expect a row compare its fields.
        const auto out =
            await(who->rpc(u"get_popular_hashtags"_s, {{u"limit_count"_s, 100}}).execute());
        for (const QJsonValue& r : out.value ? out.value->data.toArray() : QJsonArray())
            if (r[u"hashtag_name"_s].toString() == name)
                return r.toObject();
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        // Done first, before a test takes a client.
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // Follows are one's own, once per tag, in the stored form of the name; anyone counts them.
    void followsAreOwnRows() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString name = fresh(u"سفر"_s);
        // Tried before A follows the tag, so the refusal cannot come from a duplicate row.
        QVERIFY(!follow(*b, name, a->userId()));
        QVERIFY(follow(*a, name, a->userId()));
        QVERIFY(!follow(*a, name, a->userId()));
        // Both the leading # and the capital letter differ from the stored form. A direct insert
        // is refused here, while the mute procedure below accepts such input and normalises it.
        QVERIFY(!follow(*a, u"#Upper"_s, a->userId()));
        // The same pair that a plain insert was just refused for now succeeds, because a conflict
        // on these two columns is ignored.
        const auto upsert =
            await((*a)->from(u"hashtag_follows"_s)
                      .upsert(QJsonObject{{u"user_id"_s, a->userId()}, {u"hashtag_name"_s, name}},
                              {.onConflict = u"user_id,hashtag_name"_s, .ignoreDuplicates = true})
                      .execute());
        QVERIFY2(upsert.ok(), qPrintable(upsert.describe()));
        // A head request brings back the count without rows. B asks, though the row is A's, and a
        // result of 1 also shows that the upsert added nothing.
        const auto counted =
            await((*b)->from(u"hashtag_follows"_s)
                      .select(u"id"_s, {.count = halvio::supabase::Count::Exact, .head = true})
                      .eq(u"hashtag_name"_s, name)
                      .execute());
        QVERIFY(counted.ok());
        // A reply without a count becomes -1, which cannot be mistaken for a real count of zero.
        QCOMPARE(counted.value->count.value_or(-1), 1);
        // B's delete of A's row removes nothing.
        QVERIFY(
            await((*b)->from(u"hashtag_follows"_s).remove().eq(u"hashtag_name"_s, name).execute())
                .ok());
        QCOMPARE(harness.adminRest("GET", u"/rest/v1/hashtag_follows?hashtag_name=eq."_s + name)
                     .toArray()
                     .size(),
                 1);
    }

    // Distinct posts, only those the caller can read, and the tag's followers.
    void popularCountsWhatTheCallerReads() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        // A blocks C before any post exists; the row is written with administrator rights, as
        // setup rather than as something under test.
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/blocks"_s,
                           QJsonObject{{u"user_id"_s, a->userId()},
                                       {u"blocked_user_id"_s, c->userId()}})
                    .ok());
        const QString name = fresh(u"popular"_s);
        const QString text = u"#"_s + name;
        const QString again = text + u" again"_s;
        const QString one = post(*a, {{u"content"_s, text}});
        const QString two = post(*a, {{u"content"_s, again}});
        const QString closed =
            post(*a, {{u"content"_s, text}, {u"posts_privacy"_s, u"followers"_s}});
        QVERIFY(!one.isEmpty() && !two.isEmpty() && !closed.isEmpty());
        // The first post is tagged twice and both inserts must succeed. That leaves four tag rows
        // on three posts, which is what tells a distinct count from a plain one.
        QVERIFY(tag(*a, name, one) && tag(*a, name, one) && tag(*a, name, two) &&
                tag(*a, name, closed));
        QVERIFY(follow(*b, name, b->userId()));
        QJsonObject asAuthor = popularRow(*a, name);
        // The author reads one, two and closed: 3, not the 4 tag rows.
        QCOMPARE(asAuthor[u"posts_count"_s].toInt(), 3);
        QCOMPARE(asAuthor[u"followers_count"_s].toInt(), 1);
        // B follows the tag but not A, so the followers-only post drops out and 3 becomes 2.
        QCOMPARE(popularRow(*b, name)[u"posts_count"_s].toInt(), 2);
        // C can read none of the posts, so the tag has no row at all rather than a row with a
        // count of zero.
        QVERIFY(popularRow(*c, name).isEmpty());
        auto anon = harness.makeClient();
        QVERIFY(await(anon->rpc(u"get_popular_hashtags"_s, {{u"limit_count"_s, 5}}).execute())
                    .backendError);
    }

    // Every procedure that names a user answers for the caller only.
    void proceduresRefuseAnotherUser_data() {
        QTest::addColumn<QString>("procedure");
        QTest::newRow("is muted") << u"is_hashtag_muted"_s;
        QTest::newRow("mute") << u"mute_hashtag"_s;
        QTest::newRow("unmute") << u"unmute_hashtag"_s;
        QTest::newRow("followed") << u"get_user_followed_hashtags"_s;
    }
    void proceduresRefuseAnotherUser() {
        QFETCH(QString, procedure);
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString name = fresh(u"x"_s);
        // Both callers send these same arguments, naming A, so the only difference between the
        // refused and the accepted call is who is signed in.
        halvio::supabase::RpcArguments args{{u"p_user_id"_s, a->userId()}};
        // The list procedure takes a limit where the other three take a tag name.
        if (procedure == u"get_user_followed_hashtags"_s)
            args.add(u"limit_count"_s, 10);
        else
            args.add(u"p_hashtag_name"_s, name);
        QVERIFY(await((*b)->rpc(procedure, args).execute()).backendError);
        // For unmute this also shows that lifting a mute that was never set is not an error.
        QVERIFY(await((*a)->rpc(procedure, args).execute()).ok());
    }

    // A mute is the caller's own, in the stored form of the name, and reads back.
    void mutesAndFollowedTags() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString name = fresh(u"كتم"_s);
        // A failed call reads as false too, so the check that A's mute is true is the one that
        // proves the procedure answers.
        auto muted = [&](SignedInClient& who) {
            const auto out = await(who->rpc(u"is_hashtag_muted"_s, {{u"p_user_id"_s, who.userId()},
                                                                    {u"p_hashtag_name"_s, name}})
                                       .execute());
            return out.ok() && out.value->data.toBool();
        };
        // Spaces, a # and capitals around the same name, as a person might type it. The Arabic
        // stem has no case, so toUpper() changes only the hex letters of the suffix.
        const QString typed = u"  #"_s + name.toUpper() + u" "_s;
        QVERIFY(await((*a)->rpc(u"mute_hashtag"_s,
                                {{u"p_user_id"_s, a->userId()}, {u"p_hashtag_name"_s, typed}})
                          .execute())
                    .ok());
        QVERIFY(muted(*a));
        QVERIFY(!muted(*b));
        // Reading someone else's mutes gives an empty list, not an error.
        QVERIFY(
            await(
                (*b)->from(u"hashtag_mutes"_s).select(u"*"_s).eq(u"hashtag_name"_s, name).execute())
                .value->data.toArray()
                .isEmpty());
        // Muted in the typed form and unmuted in the stored one: both must reach the same row.
        QVERIFY(await((*a)->rpc(u"unmute_hashtag"_s,
                                {{u"p_user_id"_s, a->userId()}, {u"p_hashtag_name"_s, name}})
                          .execute())
                    .ok());
        QVERIFY(!muted(*a));

        QVERIFY(follow(*a, name, a->userId()));
        const auto followed =
            await((*a)->rpc(u"get_user_followed_hashtags"_s,
                            {{u"p_user_id"_s, a->userId()}, {u"limit_count"_s, 10}})
                      .execute());
        QVERIFY(followed.ok());
        const QJsonArray rows = followed.value->data.toArray();
        // Exactly one row needs a user who followed nothing before this test.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"hashtag_name"_s].toString(), name);
        QCOMPARE(rows.first()[u"followers_count"_s].toInt(), 1);
    }

    // B's mute takes the tag's posts out of B's home feed and search, whether the tag is the
    // author's or a commenter's; A's feed and the tag's own view (posts_feed) keep them.
    void muteLeavesTheMutersFeed() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString name = fresh(u"رحلة"_s);
        const QString text = u"#"_s + name;
        const QString tagged = post(*a, {{u"content"_s, text}});
        const QString commented = post(*a, {{u"content"_s, u"plain"_s}});
        const QString plain = post(*a, {{u"content"_s, u"plain too"_s}});
        QVERIFY(!tagged.isEmpty() && !commented.isEmpty() && !plain.isEmpty());
        QVERIFY(tag(*a, name, tagged));
        // This post's own text has no tag. The tag comes from B's comment, and the matching tag
        // row is written below by B, not by the author.
        QVERIFY(await((*b)->from(u"comments"_s)
                          .insert(QJsonObject{{u"post_id"_s, commented},
                                              {u"user_id"_s, b->userId()},
                                              {u"content"_s, text}})
                          .execute())
                    .ok());
        QVERIFY(tag(*b, name, commented));
        const QJsonArray ids{tagged, commented, plain};
        // Restricted to the three posts of this test, so whatever else the view holds does not
        // matter. Sorted because the request asks for no order.
        auto listed = [&](SignedInClient& who, const QString& view) {
            const auto out = await(who->from(view).select(u"id"_s).in(u"id"_s, ids).execute());
            QStringList got;
            for (const QJsonValue& r : out.value ? out.value->data.toArray() : QJsonArray())
                got << r[u"id"_s].toString();
            got.sort();
            return got;
        };
        // The procedure receives only post ids and no user, so the difference between A's and B's
        // answers comes from the caller.
        auto mutedOf = [&](SignedInClient& who) {
            const auto out =
                await(who->rpc(u"posts_with_muted_hashtags"_s, {{u"p_post_ids"_s, ids}}).execute());
            QStringList got;
            for (const QJsonValue& r : out.value ? out.value->data.toArray() : QJsonArray())
                got << r[u"post_id"_s].toString();
            got.sort();
            return got;
        };
        // The ids are assigned by the backend, so the expected list is sorted the same way as the
        // results.
        QStringList all{tagged, commented, plain};
        all.sort();
        // The starting point: B sees all three posts, so the two missing after the mute are
        // missing because of it.
        QCOMPARE(listed(*b, u"home_feed"_s), all);
        QVERIFY(await((*b)->rpc(u"mute_hashtag"_s,
                                {{u"p_user_id"_s, b->userId()}, {u"p_hashtag_name"_s, name}})
                          .execute())
                    .ok());
        // tagged goes through A's tag row and commented through B's own; only the post without the
        // tag is left.
        QCOMPARE(listed(*b, u"home_feed"_s), QStringList{plain});
        QCOMPARE(listed(*b, u"posts_feed"_s), all);
        QCOMPARE(listed(*a, u"home_feed"_s), all);
        QStringList carrying{tagged, commented};
        carrying.sort();
        QCOMPARE(mutedOf(*b), carrying);
        QCOMPARE(mutedOf(*a), QStringList());
        QVERIFY(await((*b)->rpc(u"unmute_hashtag"_s,
                                {{u"p_user_id"_s, b->userId()}, {u"p_hashtag_name"_s, name}})
                          .execute())
                    .ok());
        // The posts return once the mute is lifted, so the feed filters at reading time and loses
        // nothing.
        QCOMPARE(listed(*b, u"home_feed"_s), all);
    }

    // One report per user and tag (a repeat fails as a duplicate), only as oneself, within
    // the reasons and 500 characters; only administrators read them.
    void reportsAreOnceAndPrivate() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString name = fresh(u"بلاغ"_s);
        // by is the reporter written in the row and who is the client sending it; the first check
        // below makes them differ.
        auto report = [&](SignedInClient& who, const QString& by, const QString& reason,
                          const QString& details) {
            return await(who->from(u"hashtag_reports"_s)
                             .insert(QJsonObject{{u"hashtag_name"_s, name},
                                                 {u"reported_by"_s, by},
                                                 {u"reason"_s, reason},
                                                 {u"description"_s, details}})
                             .execute());
        };
        // These three refusals must leave no row behind, since a stored one would make the first
        // valid report fail as a duplicate.
        QVERIFY(report(*b, a->userId(), u"spam"_s, {}).backendError);
        QVERIFY(report(*b, b->userId(), u"boring"_s, {}).backendError);
        QVERIFY(report(*b, b->userId(), u"other"_s, QString(501, u'x')).backendError);
        // Exactly at the limit: 500 characters pass where 501 were just refused.
        QVERIFY(report(*b, b->userId(), u"other"_s, QString(500, u'x')).ok());
        // The reason differs from the stored report and the insert still fails, so uniqueness
        // rests on user and tag alone.
        const auto twice = report(*b, b->userId(), u"spam"_s, {});
        QVERIFY(twice.backendError);
        // Looks at the message because a bare error could as well come from a different rule.
        QVERIFY2(twice.describe().contains(u"duplicate"_s), qPrintable(twice.describe()));
        // The reporter B is included: even one's own report does not read back. The read succeeds
        // with no rows instead of failing.
        for (SignedInClient* who : {a.get(), b.get()}) {
            const auto read = await((*who)
                                        ->from(u"hashtag_reports"_s)
                                        .select(u"*"_s)
                                        .eq(u"hashtag_name"_s, name)
                                        .execute());
            QVERIFY(read.ok());
            QVERIFY(read.value->data.toArray().isEmpty());
        }
    }

    // The tag search matches the text literally, best match first, and needs a caller.
    void searchMatchesLiterally() {
        auto a = users.take();
        QVERIFY(a->ok());
        const QString stem = fresh(u"بحث"_s);
        const QString postId = post(*a, {{u"content"_s, u"x"_s}});
        // Holds pattern wildcards (%, _ and *), the backslash, and the comma, parentheses and
        // quote that have a meaning in PostgREST filters.
        const QString odd = stem + u"%_*\\,()\""_s;
        // The longer name goes in before the exact one, so insertion order cannot be what puts the
        // exact match first.
        for (const QString& n : QStringList{stem + u"ab"_s, stem, odd})
            QVERIFY(tag(*a, n, postId));
        auto search = [&](const QString& q) {
            const auto out = await(
                (*a)->rpc(u"search_hashtags"_s, {{u"search_query"_s, q}, {u"limit_count"_s, 20}})
                    .execute());
            QStringList names;
            for (const QJsonValue& r : out.value ? out.value->data.toArray() : QJsonArray())
                names << r[u"hashtag_name"_s].toString();
            return names;
        };
        const QStringList all = search(u"#"_s + stem.toUpper());
        // value(0) gives an empty string on an empty list, so a search without results fails the
        // comparison instead of reading out of range.
        QCOMPARE(all.value(0), stem);
        QCOMPARE(all.size(), 3);
        QCOMPARE(search(odd), QStringList{odd});
        // As a wildcard, % would match all three names; taken literally, only the odd one has it
        // after the stem.
        QCOMPARE(search(stem + u"%"_s), QStringList{odd});
        QVERIFY(search(u"   "_s).isEmpty());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
HALVIO_REGISTER_TEST(HashtagsPoliciesTest)
#include "hashtags_policies_test.moc"
