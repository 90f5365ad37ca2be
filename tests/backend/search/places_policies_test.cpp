// Places through REST, each user on a client of its own: the author A, a reader B and C, whom
// A blocked. Places are added only through create_location (one row per name and spot); only
// the author links a post, once; a link's time is the server's; the post's place columns follow
// the link and reach readers only as the post does.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Exercises the place procedure, the table linking posts to places, and the place columns on posts
// against a live backend. Each test takes signed-in users from a shared pool, creates posts and
// places through the helpers, and then repeats the same request as different callers. An empty id
// from a helper stands for a refusal, so tests check ids before building on them. Stored values
// are read back with administrator rights, since a caller's own reply does not show what the
// server kept. Refused attempts by others come before the author's valid one, so that they cannot
// fail merely as duplicates.
class PlacesPoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Takes harness in its initialiser, so the order of these two members matters.
    halvio::test::SignedInPool users{harness, u"places-rules"_s};

    // Overwrites or adds user_id in its own copy of the row, so a post is always sent in the name
    // of the client that creates it.
    QString post(SignedInClient& who, QJsonObject row) {
        row.insert(u"user_id"_s, who.userId());
        const auto out =
            await(who->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }
    // The procedure replies with the bare id as a string, whether the place is new or already
    // stored; a refusal becomes an empty string.
    QString place(SignedInClient& who, const QString& name, double lat, double lon) {
        const auto out =
            await(who->rpc(u"create_location"_s,
                           {{u"p_name"_s, name}, {u"p_latitude"_s, lat}, {u"p_longitude"_s, lon}})
                      .execute());
        return out.ok() ? out.value->data.toString() : QString();
    }
    // The random suffix keeps a name from matching a place left by another test, which
    // create_location would return instead of a new one.
    static QString fresh(const QString& stem) {
        return stem + QUuid::createUuid().toString(QUuid::Id128).left(10);
    }

private Q_SLOTS:
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // Rows of the place table are written only through the procedure, which keeps one row
    // per place; bad values and anonymous callers are refused.
    void placesAreStoredOnce() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString name = fresh(u"سوق "_s);
        const QString id = place(*a, name, 21.5, 39.2);
        QVERIFY(!id.isEmpty());
        // B sends the name padded and in capitals, with coordinates 0.00001 degrees off, about a
        // metre. It must still get A's id, so matching ignores case, outer spaces and tiny
        // differences in position.
        QCOMPARE(place(*b, u"  "_s + name.toUpper() + u" "_s, 21.50001, 39.19999), id);
        // The same name 0.1 degrees of latitude away, roughly 11 km, is a different place.
        QVERIFY(place(*b, name, 21.6, 39.2) != id);
        // Latitude ends at 90, so 91 is refused; the next call has valid coordinates and a name
        // that is only spaces.
        QVERIFY(place(*a, name, 91, 0).isEmpty());
        QVERIFY(place(*a, u"   "_s, 1, 1).isEmpty());
        // The values are ones the procedure would take, so the refusal is about writing to the
        // table directly.
        const auto direct =
            await((*a)->from(u"locations"_s)
                      .insert(QJsonObject{
                          {u"name"_s, fresh(u"x"_s)}, {u"latitude"_s, 1}, {u"longitude"_s, 1}})
                      .execute());
        QVERIFY(direct.backendError);
        // The update has to fail with an error, even for the user who created the place, and not
        // just report success with no rows changed.
        QVERIFY(await((*a)->from(u"locations"_s)
                          .update(QJsonObject{{u"name"_s, u"غيره"_s}})
                          .eq(u"id"_s, id)
                          .execute())
                    .backendError);
        const QJsonArray after =
            harness.adminRest("GET", u"/rest/v1/locations?id=eq."_s + id).toArray();
        // Still the first spelling: neither B's capitals nor the refused update reached the stored
        // name.
        QCOMPARE(after.first()[u"name"_s].toString(), name);
        // A client without a signed-in user, sending valid arguments, so only the missing caller
        // can cause the refusal.
        auto anon = harness.makeClient();
        const auto anonymous = await(
            anon->rpc(u"create_location"_s,
                      {{u"p_name"_s, fresh(u"y"_s)}, {u"p_latitude"_s, 1}, {u"p_longitude"_s, 1}})
                .execute());
        QVERIFY(anonymous.backendError);
    }

    // Only the author links a post, once, at the server's time; the post's columns follow.
    void onlyTheAuthorLinksOnce() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString postId = post(*a, {{u"content"_s, u"هنا"_s}});
        const QString here = place(*a, fresh(u"حديقة "_s), 30.1, 31.2);
        QVERIFY(!postId.isEmpty() && !here.isEmpty());
        const QJsonObject link{{u"post_id"_s, postId}, {u"location_id"_s, here}};
        // B tries while the post has no link yet, so being refused here is about authorship and
        // not about the limit of one.
        QVERIFY(await((*b)->from(u"post_locations"_s).insert(link).execute()).backendError);
        // The insert with a date in 2001 is accepted, but that date must not be kept; the read
        // below checks the stored time.
        QJsonObject early = link;
        early.insert(u"created_at"_s, u"2001-01-01T00:00:00"_s);
        QVERIFY(await((*a)->from(u"post_locations"_s).insert(early).execute()).ok());
        QVERIFY(await((*a)->from(u"post_locations"_s).insert(link).execute()).backendError);
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/post_locations?post_id=eq."_s + postId).toArray();
        QCOMPARE(rows.size(), 1);
        const QDateTime at =
            QDateTime::fromString(rows.first()[u"created_at"_s].toString(), Qt::ISODateWithMs);
        // Ten minutes of slack allow for a slow run or clocks that differ, while the 2001 value
        // would still fail by years.
        QVERIFY(at > QDateTime::currentDateTimeUtc().addSecs(-600));
        // The post was created without any place, so values in these columns can only have come
        // from the link.
        const QJsonArray posted =
            harness
                .adminRest("GET",
                           u"/rest/v1/posts?select=location_id,location_latitude&id=eq."_s + postId)
                .toArray();
        QCOMPARE(posted.first()[u"location_id"_s].toString(), here);
        QCOMPARE(posted.first()[u"location_latitude"_s].toDouble(), 30.1);
        // Nobody removes a link.
        QVERIFY(await((*a)->from(u"post_locations"_s).remove().eq(u"post_id"_s, postId).execute())
                    .backendError);
    }

    // A link is read with its post: the blocked user and a non-follower of a followers-only
    // post read none.
    void linksAreReadWithTheirPost() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        // The block is in place before the posts and links are made, so C is blocked for the whole
        // test.
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/blocks"_s,
                           QJsonObject{{u"user_id"_s, a->userId()},
                                       {u"blocked_user_id"_s, c->userId()}})
                    .ok());
        const QString open = post(*a, {{u"content"_s, u"للجميع"_s}});
        const QString closed =
            post(*a, {{u"content"_s, u"للمتابعين"_s}, {u"posts_privacy"_s, u"followers"_s}});
        // Both posts link to this one place and its name is fresh, so filtering by its id finds
        // just the two links of this test.
        const QString here = place(*a, fresh(u"متحف "_s), 25, 45);
        for (const QString& id : {open, closed})
            QVERIFY(await((*a)->from(u"post_locations"_s)
                              .insert(QJsonObject{{u"post_id"_s, id}, {u"location_id"_s, here}})
                              .execute())
                        .ok());
        // Asks for the links by place, not by post, so a caller could learn of a hidden post here
        // if links were not filtered. Sorted because the ids come in no set order.
        auto linksOf = [&](SignedInClient& who) {
            const auto out = await(who->from(u"post_locations"_s)
                                       .select(u"post_id"_s)
                                       .eq(u"location_id"_s, here)
                                       .execute());
            QStringList ids;
            for (const QJsonValue& r : out.value ? out.value->data.toArray() : QJsonArray())
                ids << r[u"post_id"_s].toString();
            ids.sort();
            return ids;
        };
        QStringList both{open, closed};
        both.sort();
        // A reads both links, B only that of the open post since B does not follow A, and C none,
        // though the open post is public.
        QCOMPARE(linksOf(*a), both);
        QCOMPARE(linksOf(*b), QStringList{open});
        QCOMPARE(linksOf(*c), QStringList());
    }
};

// The class is declared in this .cpp file, so its moc output has to be included below.
HALVIO_REGISTER_TEST(PlacesPoliciesTest)
#include "places_policies_test.moc"
