// The stories tables against halvio-backend, each user on a client of its own: the author A, a
// reader B and C, whom A blocked. What each reads, writes and counts; the times are the server's.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Puts the rules for stories, their views and likes, link clicks and story uploads to a running
// backend, through the same client calls an app would make. A case takes signed-in users from the
// pool, stores a story with post(), then repeats one read or call as different users and compares
// the answers. The admin requests of the harness set up what the case needs as a given: a block, a
// follow, a setting or an expired time. Two kinds of refusal are kept apart: some calls must
// answer with a backend error, others must succeed and return no rows.
class StoriesPoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Declared after harness because it is built from it: members are constructed in this order
    // and destroyed in reverse, so the pool goes before the backend it refers to.
    halvio::test::SignedInPool users{harness, u"stories-rules"_s};

    // Owns its three clients, so the helpers can take plain references to them while the case
    // runs.
    struct Trio {
        std::unique_ptr<SignedInClient> a, b, c;
    };

    // The braces evaluate the three take() calls from left to right. A block that could not be
    // stored is only logged here, because QVERIFY returns without a value and does not compile in
    // a function that returns one.
    Trio trio() {
        Trio t{users.take(), users.take(), users.take()};
        const auto blocked = harness.admin(
            "POST", u"/rest/v1/blocks"_s,
            QJsonObject{{u"user_id"_s, t.a->userId()}, {u"blocked_user_id"_s, t.c->userId()}});
        if (!blocked.ok())
            qWarning() << "block not stored" << blocked.describe();
        return t;
    }

    // Sets user_id last, over whatever the row held, so this helper cannot post in another's name.
    // Asking for the id back as a single row lets the answer be read as one object. An empty
    // string means the story was not stored, which some cases expect.
    QString post(SignedInClient& who, QJsonObject row) {
        row.insert(u"user_id"_s, who.userId());
        const auto out =
            await(who->from(u"stories"_s).insert(row).select(u"id"_s).single().execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }

    // The filter is a story's id, so callers expect one row or none. A request that failed also
    // comes back as an empty array.
    QJsonArray read(SignedInClient& who, const QString& filter) {
        const auto out =
            await(who->from(u"stories"_s).select(u"*"_s).eq(u"id"_s, filter).execute());
        return out.ok() ? out.value->data.toArray() : QJsonArray();
    }

    // Hands back the whole outcome, since callers must tell a call refused with backendError from
    // one that succeeds with an empty list.
    halvio::test::Outcome<halvio::supabase::PostgrestResponse>
    rpc(SignedInClient& who, const QString& name, const halvio::supabase::RpcArguments& args) {
        return await(who->rpc(name, args).execute());
    }

private Q_SLOTS:
    // Qt Test runs this once before the cases and skips them all if it fails. The store is
    // switched to memory here, before a case takes its first client.
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // Others read an active story outside a block; the author keeps reading it, and its numbers,
    // once expired.
    void whoReadsAStory() {
        Trio t = trio();
        // The row asks for times centuries ahead. The insert itself must still succeed; the checks
        // below show whether those times were kept.
        const QString id = post(*t.a, {{u"type"_s, u"image"_s},
                                       {u"media_url"_s, u"https://example.org/a.jpg"_s},
                                       {u"overlay_text"_s, u"مرحبا"_s},
                                       {u"overlay_link"_s, u"https://example.org"_s},
                                       {u"overlay_x"_s, 0.2},
                                       {u"created_at"_s, u"2998-01-01T00:00:00Z"_s},
                                       {u"expires_at"_s, u"2999-01-01T00:00:00Z"_s}});
        QVERIFY(!id.isEmpty());
        const QJsonArray mine = read(*t.a, id);
        QCOMPARE(mine.size(), 1);
        // The server's times: a story "from 2998" is up for a day from now.
        const QDateTime expires = QDateTime::fromString(
            mine.first().toObject().value(u"expires_at"_s).toString(), Qt::ISODateWithMs);
        // One day is 86400 seconds; the further 600 allow for the request's duration and for
        // clocks that differ a little. An expiry in 2999 taken from the client would fail here.
        QVERIFY(expires < QDateTime::currentDateTimeUtc().addSecs(86400 + 600));
        QCOMPARE(read(*t.b, id).size(), 1);
        // C sends the query that just gave B one row, while the story is still active, so the
        // block alone makes the difference.
        QCOMPARE(read(*t.c, id).size(), 0);

        // Expired: only the author.
        QVERIFY(harness
                    .admin("PATCH", u"/rest/v1/stories?id=eq."_s + id,
                           QJsonObject{{u"created_at"_s, u"2020-01-01T00:00:00Z"_s},
                                       {u"expires_at"_s, u"2020-01-02T00:00:00Z"_s}})
                    .ok());
        // With both times moved to 2020 by the admin, the author still gets the row, and B, who
        // had it a moment ago, does not.
        QCOMPARE(read(*t.a, id).size(), 1);
        QCOMPARE(read(*t.b, id).size(), 0);
        // A view of an expired story has to be refused with an error; quietly counting nothing
        // would not pass.
        QVERIFY(rpc(*t.b, u"increment_story_view"_s, {{u"p_story_id"_s, id}}).backendError);
        // Its numbers go to the author alone, and nobody else adds a view or a like by hand.
        const auto theirStats = rpc(*t.b, u"get_story_stats"_s, {{u"p_story_id"_s, id}});
        // The statistics behave differently from the view call: B's request succeeds and the
        // answer holds no row, so both the success and the size are checked.
        QVERIFY(theirStats.ok());
        QCOMPARE(theirStats.value->data.toArray().size(), 0);
        const auto ownStats = rpc(*t.a, u"get_story_stats"_s, {{u"p_story_id"_s, id}});
        QVERIFY(ownStats.ok());
        QCOMPARE(ownStats.value->data.toArray().size(), 1);
        for (const QString& table : {u"story_views"_s, u"story_reactions"_s}) {
            // B puts their own id in the row, so a refusal cannot be blamed on a foreign name:
            // direct inserts into both tables are closed, which leaves the functions as the way
            // in.
            const QJsonObject row{{u"story_id"_s, id}, {u"user_id"_s, t.b->userId()}};
            QVERIFY2(await((*t.b)->from(table).insert(row).execute()).backendError,
                     qPrintable(table));
        }
    }

    void writesOnlyOwnStories_data() {
        // The value picks the branch in writesOnlyOwnStories(). "effect" has no test of its own
        // and falls to the last else, so a new row here needs a branch before that one.
        QTest::addColumn<QString>("attempt");
        QTest::newRow("insert in another's name") << u"insert"_s;
        QTest::newRow("delete another's story") << u"delete"_s;
        QTest::newRow("a kind that is none") << u"kind"_s;
        QTest::newRow("an effect that is none") << u"effect"_s;
    }
    void writesOnlyOwnStories() {
        QFETCH(QString, attempt);
        Trio t = trio();
        // A's story has to exist before B can try to delete it. Storing it also shows that a row
        // with text and no type is accepted.
        const QString id = post(*t.a, {{u"text"_s, u"قصة"_s}});
        QVERIFY(!id.isEmpty());
        if (attempt == u"insert"_s) {
            // Built by hand and not through post(), which would replace A's id with B's own and
            // turn this into a permitted insert.
            const auto out =
                await((*t.b)
                          ->from(u"stories"_s)
                          .insert(QJsonObject{{u"user_id"_s, t.a->userId()}, {u"text"_s, u"x"_s}})
                          .execute());
            QVERIFY(out.backendError);
        } else if (attempt == u"delete"_s) {
            // The request succeeds because a delete that matches no row the caller may remove is
            // no error. What proves the rule is that A can still read the story afterwards.
            QVERIFY(await((*t.b)->from(u"stories"_s).remove().eq(u"id"_s, id).execute()).ok());
            QCOMPARE(read(*t.a, id).size(), 1);
        } else if (attempt == u"kind"_s) {
            // An empty id from post() is the expected result here, as in the branch below: the
            // insert was turned down.
            QVERIFY(post(*t.a, {{u"type"_s, u"poll"_s}}).isEmpty());
        } else {
            QVERIFY(post(*t.a, {{u"type"_s, u"image"_s}, {u"effect"_s, u"blur"_s}}).isEmpty());
        }
    }

    // One view and one like per reader; the lists go to the author alone.
    void viewsLikesAndTheirLists() {
        Trio t = trio();
        const QString id = post(*t.a, {{u"text"_s, u"قصة"_s}});
        QVERIFY(!id.isEmpty());
        // Both calls must succeed, the repeated one too. That the second adds nothing shows later,
        // in the single viewer row and a views_count of 1.
        for (int i = 0; i < 2; ++i)
            QVERIFY(rpc(*t.b, u"increment_story_view"_s,
                        {{u"p_story_id"_s, id}, {u"p_user_id"_s, t.b->userId()}})
                        .ok());
        // In another's name, and from behind a block.
        QVERIFY(rpc(*t.b, u"increment_story_view"_s,
                    {{u"p_story_id"_s, id}, {u"p_user_id"_s, t.a->userId()}})
                    .backendError);
        // C names no user at all, so these two refusals come from the block and not from the check
        // on a foreign name above.
        QVERIFY(rpc(*t.c, u"increment_story_view"_s, {{u"p_story_id"_s, id}}).backendError);
        QVERIFY(rpc(*t.c, u"toggle_story_reaction"_s, {{u"p_story_id"_s, id}}).backendError);

        // This press names the user and the type, the later one just the story. Both must reach
        // the same like, or likes_count would not end at 0.
        QVERIFY(
            rpc(*t.b, u"toggle_story_reaction"_s,
                {{u"p_story_id"_s, id}, {u"p_user_id"_s, t.b->userId()}, {u"p_type"_s, u"like"_s}})
                .ok());
        const auto viewers = rpc(*t.a, u"get_story_viewers"_s,
                                 {{u"p_story_id"_s, id}, {u"p_limit"_s, 200}, {u"p_offset"_s, 0}});
        QVERIFY(viewers.ok());
        const QJsonArray viewerRows = viewers.value->data.toArray();
        // One row, although B called twice and two other calls were refused: neither the repeat
        // nor the refusals left a viewer behind.
        QCOMPARE(viewerRows.size(), 1);
        QCOMPARE(viewerRows.first().toObject().value(u"visitor_id"_s).toString(), t.b->userId());
        const auto likers =
            rpc(*t.a, u"get_story_reactions"_s, {{u"p_story_id"_s, id}, {u"p_type"_s, u"like"_s}});
        QVERIFY(likers.ok());
        QCOMPARE(likers.value->data.toArray().size(), 1);

        // B asks for A's lists: nothing.
        const auto peek = rpc(*t.b, u"get_story_viewers"_s, {{u"p_story_id"_s, id}});
        // As with the statistics of an expired story, a list the caller may not see is an empty
        // success and not an error.
        QVERIFY(peek.ok());
        QCOMPARE(peek.value->data.toArray().size(), 0);
        const auto peekLikes = rpc(*t.b, u"get_story_reactions"_s, {{u"p_story_id"_s, id}});
        QVERIFY(peekLikes.ok());
        QCOMPARE(peekLikes.value->data.toArray().size(), 0);

        // A second press takes the like back.
        QVERIFY(rpc(*t.b, u"toggle_story_reaction"_s, {{u"p_story_id"_s, id}}).ok());
        // B may read the numbers here because the story is still active; whoReadsAStory() shows
        // the same call giving B no row once it has expired.
        const auto stats = rpc(*t.b, u"get_story_stats"_s, {{u"p_story_id"_s, id}});
        QVERIFY(stats.ok());
        const QJsonObject counts = stats.value->data.toArray().first().toObject();
        // A missing row would read as 0 in both fields, so the 1 also proves that a row came. The
        // view stays counted after the like is withdrawn.
        QCOMPARE(counts.value(u"views_count"_s).toInt(), 1);
        QCOMPARE(counts.value(u"likes_count"_s).toInt(), 0);
    }

    // The author's `privacy_stories` decides who reads, views and likes a story: a follower and
    // a stranger against each audience.
    void audienceHoldsForReadsViewsAndLikes_data() {
        // The text is stored as it stands in privacy_stories. The two flags are what the follower
        // and the stranger must then get for reads, views and likes alike.
        QTest::addColumn<QString>("audience");
        QTest::addColumn<bool>("followerSees");
        QTest::addColumn<bool>("strangerSees");
        QTest::newRow("everyone") << u"everyone"_s << true << true;
        QTest::newRow("followers") << u"followers"_s << true << false;
        QTest::newRow("nobody") << u"none"_s << false << false;
    }
    void audienceHoldsForReadsViewsAndLikes() {
        QFETCH(QString, audience);
        QFETCH(bool, followerSees);
        QFETCH(bool, strangerSees);
        auto author = users.take();
        auto follower = users.take();
        auto stranger = users.take();
        // The setting and the accepted follow are both written by the admin before the story is
        // posted, so the audience is in force from its first read.
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/user_settings"_s,
                           QJsonObject{{u"user_id"_s, author->userId()},
                                       {u"privacy_stories"_s, audience}})
                    .ok());
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/follows"_s,
                           QJsonObject{{u"follower_id"_s, follower->userId()},
                                       {u"following_id"_s, author->userId()},
                                       {u"status"_s, u"accepted"_s}})
                    .ok());
        const QString id = post(*author, {{u"text"_s, u"لجمهوري"_s}});
        QVERIFY(!id.isEmpty());
        // The author reads the story under each audience, "none" included.
        QCOMPARE(read(*author, id).size(), 1);
        for (auto [who, sees] :
             {std::pair{follower.get(), followerSees}, std::pair{stranger.get(), strangerSees}}) {
            // The four checks use the same flag but differ in form: a hidden story gives no row on
            // read, an error on view and like, and a successful but empty answer for its
            // statistics.
            QCOMPARE(read(*who, id).size(), sees ? 1 : 0);
            QCOMPARE(rpc(*who, u"increment_story_view"_s, {{u"p_story_id"_s, id}}).ok(), sees);
            QCOMPARE(rpc(*who, u"toggle_story_reaction"_s, {{u"p_story_id"_s, id}}).ok(), sees);
            const auto stats = rpc(*who, u"get_story_stats"_s, {{u"p_story_id"_s, id}});
            QVERIFY(stats.ok());
            QCOMPARE(stats.value->data.toArray().size(), sees ? 1 : 0);
        }
        const auto own = rpc(*author, u"get_story_stats"_s, {{u"p_story_id"_s, id}});
        QVERIFY(own.ok());
        const QJsonObject counts = own.value->data.toArray().first().toObject();
        // The two flags add up to 2 for everyone, 1 for followers and 0 for none. Each admitted
        // user viewed and liked once, so both counters must equal this sum, and refused calls must
        // not show in it.
        const int reached = int(followerSees) + int(strangerSees);
        QCOMPARE(counts.value(u"views_count"_s).toInt(), reached);
        QCOMPARE(counts.value(u"likes_count"_s).toInt(), reached);
    }

    void linkClicksAreWriteOnly() {
        auto b = users.take();
        QVERIFY(await((*b)->from(u"link_clicks"_s)
                          .insert(QJsonObject{{u"tag"_s, u"https://example.org"_s}})
                          .execute())
                    .ok());
        // Reading is refused with an error, unlike a hidden story, which just gives no rows.
        QVERIFY(await((*b)->from(u"link_clicks"_s).select(u"*"_s).execute()).backendError);
    }

    void storyUploadsStayInTheirFolder_data() {
        // Decides whose id goes into the path, and is at the same time the expected result of the
        // upload.
        QTest::addColumn<bool>("own");
        QTest::newRow("own folder") << true;
        QTest::newRow("another's folder") << false;
    }
    void storyUploadsStayInTheirFolder() {
        QFETCH(bool, own);
        Trio t = trio();
        // B uploads in both runs with the same bytes and file name, so the folder named after a
        // user is all that differs. A has not blocked B, so a block cannot be the cause of a
        // refusal.
        const QString folder = own ? t.b->userId() : t.a->userId();
        const QString path = u"stories/"_s + folder + u"/1.jpg"_s;
        const halvio::supabase::StorageFileApi bucket = (*t.b)->storage().from(u"media"_s);
        const auto out = await(bucket.upload(path, QByteArray("\xff\xd8\xff", 3)));
        QCOMPARE(out.ok(), own);
    }
};

// Adds the class to the registry of tests. The .moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file.
HALVIO_REGISTER_TEST(StoriesPoliciesTest)
#include "stories_policies_test.moc"
