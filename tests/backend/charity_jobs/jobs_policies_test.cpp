// Professional profiles through REST, each user on a client of its own: the owner A, a reader B
// and C, who tries what only A may do. Profiles are read by others only through the search
// functions; job offers are seeded with the service key, as no client writes one.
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

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Users save profiles through profile() and look for others' through search(), while
// adminProfile() shows what the table really holds. An outright refusal is checked through
// backendError, a hidden row through a successful request that returns nothing, and a few updates
// accept either. Because the search covers a table shared with other tests, profiles that must be
// found carry a random token in the job title and are looked up by it.
class JobsPoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Takes the harness in its constructor and therefore has to be declared after it.
    halvio::test::SignedInPool users{harness, u"jobs-rules"_s};

    // Id128 writes the id as 32 hex digits without braces or dashes; the first 12 after "tok" give
    // a 15-character word. It holds no sign with a meaning in a pattern, so searching for it
    // matches plain text.
    static QString token() {
        return u"tok"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

    // A's own profile through the editor's upsert; its id, empty on failure.
    QString profile(SignedInClient& who, QJsonObject row) {
        // Set last over whatever the row holds, so this helper can save a profile only for the
        // user it is given. Tests that write to another user's profile build their request by
        // hand.
        row.insert(u"user_id"_s, who.userId());
        // The name and the job title are filled in only where the test gave none, so profile(*a,
        // {}) is enough when the content doesn't matter.
        if (!row.contains(u"full_name"_s))
            row.insert(u"full_name"_s, u"سعاد"_s);
        if (!row.contains(u"job_title"_s))
            row.insert(u"job_title"_s, u"مهندسة"_s);
        // The conflict on user_id turns a second save into an update of the same row, so repeated
        // calls for one user return the same id.
        const auto out = await(who->from(u"professional_profiles"_s)
                                   .upsert(row, {.onConflict = u"user_id"_s})
                                   .select(u"id"_s)
                                   .single()
                                   .execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }

    // A failed call gives an array with one text in it, not an empty one. Several tests expect an
    // empty result, and a failure must not pass for "nothing found".
    QJsonArray search(SignedInClient& who, QJsonObject args) {
        const auto out = await(who->rpc(u"search_professional_profiles"_s, args).execute());
        return out.ok() ? out.value->data.toArray() : QJsonArray{{u"failed"_s}};
    }

    // For a missing row, first() on the empty array is undefined and becomes an empty object,
    // which the deletion test checks for.
    QJsonObject adminProfile(const QString& id) {
        return harness.adminRest("GET", u"/rest/v1/professional_profiles?id=eq."_s + id)
            .toArray()
            .first()
            .toObject();
    }

    // Returns the id of the seeded row. A refused insert gives no array of rows and ends as an
    // empty id, as the offer for an unknown profile does.
    QString seedRequest(QJsonObject row) {
        const QJsonValue out = harness.adminRest("POST", u"/rest/v1/contact_requests"_s, row);
        return out.toArray().first().toObject().value(u"id"_s).toString();
    }

    // Keeps the order of the rows, on which the filter test depends. An element without an id,
    // such as the text search() returns on failure, becomes an empty string.
    static QStringList idsOf(const QJsonArray& rows) {
        QStringList ids;
        for (const QJsonValue& r : rows)
            ids.append(r.toObject().value(u"id"_s).toString());
        return ids;
    }

private Q_SLOTS:
    // Qt Test calls this before the other slots, and a failure here keeps them from running.
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // Only the owner writes a profile, one per user; ids, counters and times are the server's.
    void onlyTheOwnerWritesOneProfile() {
        auto a = users.take(), c = users.take();
        QVERIFY(a->ok() && c->ok());
        const QString id = profile(*a, {{u"job_title"_s, u"محاسب"_s}});
        QVERIFY(!id.isEmpty());
        // A second save is the same row.
        QCOMPARE(profile(*a, {{u"job_title"_s, u"محاسب أول"_s}}), id);

        // C tries every way to A's row: a new row under A's id, an upsert that would land on the
        // existing one, and a plain update.
        const QJsonObject forA{
            {u"user_id"_s, a->userId()}, {u"full_name"_s, u"منتحل"_s}, {u"job_title"_s, u"x"_s}};
        QVERIFY(await((*c)->from(u"professional_profiles"_s).insert(forA).execute()).backendError);
        QVERIFY(await((*c)->from(u"professional_profiles"_s)
                          .upsert(forA, {.onConflict = u"user_id"_s})
                          .execute())
                    .backendError);
        const auto changed = await((*c)->from(u"professional_profiles"_s)
                                       .update(QJsonObject{{u"job_title"_s, u"مخترق"_s}})
                                       .eq(u"id"_s, id)
                                       .select(u"id"_s)
                                       .execute());
        // Either answer will do, a refusal or no row changed. The title read with the admin
        // request then shows that nothing got through.
        QVERIFY(!changed.ok() || changed.value->data.toArray().isEmpty());
        QCOMPARE(adminProfile(id).value(u"job_title"_s).toString(), u"محاسب أول"_s);

        // Counters, ids and times are not the client's to write, not even the owner's.
        const QList<QJsonObject> refused{
            {{u"profile_views"_s, 500}},
            {{u"contact_count"_s, 500}},
            {{u"created_at"_s, u"2001-01-01T00:00:00Z"_s}},
            {{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)}}};
        // Each change is sent alone, so a refusal belongs to that one column. Sent together, one
        // refused column would cover for the others. The column's name is the message on failure.
        for (const QJsonObject& change : refused) {
            QVERIFY2(
                await(
                    (*a)->from(u"professional_profiles"_s).update(change).eq(u"id"_s, id).execute())
                    .backendError,
                qPrintable(change.keys().first()));
        }
        const QJsonObject stored = adminProfile(id);
        QCOMPARE(stored.value(u"profile_views"_s).toInt(), 0);
        // The second save at the top moved updated_at while created_at stayed. Equal times would
        // mean that the save had not been recorded as a change.
        QVERIFY(stored.value(u"created_at"_s).toString() !=
                stored.value(u"updated_at"_s).toString());
    }

    // Categories are seeded and read-only; a malformed e-mail never reaches a mail link.
    void categoriesAreReadOnly() {
        auto c = users.take();
        QVERIFY(c->ok());
        const auto read = await((*c)->from(u"job_categories"_s).select(u"*"_s).execute());
        QVERIFY(read.ok());
        const QJsonArray categories = read.value->data.toArray();
        // Also guards the next line, which takes the first category's id for the update and the
        // delete.
        QVERIFY(categories.size() >= 10);
        const QString id = categories.first().toObject().value(u"id"_s).toString();
        QVERIFY(await((*c)->from(u"job_categories"_s)
                          .insert(QJsonObject{{u"name_ar"_s, u"فئة"_s}})
                          .execute())
                    .backendError);
        const auto renamed = await((*c)->from(u"job_categories"_s)
                                       .update(QJsonObject{{u"name_ar"_s, u"غيرها"_s}})
                                       .eq(u"id"_s, id)
                                       .execute());
        // An error, not an empty success: an update that merely found no row open to it would have
        // been answered without one.
        QVERIFY(renamed.backendError);
        QVERIFY(
            await((*c)->from(u"job_categories"_s).remove().eq(u"id"_s, id).execute()).backendError);
        // Each address begins like a proper one and goes on with signs that a mail link or a mail
        // header would read as further fields: a query, a new line, another parameter.
        for (const QString& email : {u"a@b.c?cc=x@y"_s, u"a@b.c\nBcc: x@y"_s, u"a@b.c&x=1"_s})
            QVERIFY(profile(*c, {{u"email"_s, email}}).isEmpty());
        // The counter-check: the same user and the same row with a plain address are accepted, so
        // the refusals above come from the address.
        QVERIFY(!profile(*c, {{u"email"_s, u"c@example.com"_s}}).isEmpty());
    }

    // Other users find public profiles only through the search, without a withheld phone or
    // e-mail; the table answers its owner alone.
    void othersReadOnlyPublicFieldsThroughSearch() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString mark = token();
        // Only the phone is withheld. The e-mail switch isn't sent, so it keeps the server's
        // default, and the search below shows that this default allows it.
        const QString id = profile(*a, {{u"job_title"_s, QString(u"مطور "_s + mark)},
                                        {u"phone"_s, u"+212600000000"_s},
                                        {u"email"_s, u"a@example.com"_s},
                                        {u"allow_phone_contact"_s, false}});
        QVERIFY(!id.isEmpty());
        const auto direct =
            await((*b)->from(u"professional_profiles"_s).select(u"*"_s).eq(u"id"_s, id).execute());
        // The profile exists, since its id came back above, so a successful answer without rows
        // means it is hidden from B.
        QVERIFY(direct.ok());
        QVERIFY(direct.value->data.toArray().isEmpty());
        const auto own = await(
            (*a)->from(u"professional_profiles"_s).select(u"phone"_s).eq(u"id"_s, id).execute());
        // Withholding the phone concerns what others find: A still reads the full number from the
        // table.
        QCOMPARE(own.value->data.toArray().first()[u"phone"_s].toString(), u"+212600000000"_s);

        QJsonArray found = search(*b, {{u"search_query"_s, mark}});
        // Compares the whole list, so one further profile in the answer would fail the test.
        QCOMPARE(idsOf(found), QStringList{id});
        // The search must return the field as null. A field left out would be undefined, for which
        // isNull() is false.
        QVERIFY(found.first()[u"phone"_s].isNull());
        QCOMPARE(found.first()[u"email"_s].toString(), u"a@example.com"_s);

        // E-mail contact off, then hidden: gone from both functions.
        QVERIFY(await((*a)->from(u"professional_profiles"_s)
                          .update(QJsonObject{{u"allow_email_contact"_s, false}})
                          .eq(u"id"_s, id)
                          .execute())
                    .ok());
        found = search(*b, {{u"search_query"_s, mark}});
        // Also fails if the profile is no longer found: the first element of an empty answer is
        // undefined, and so is its field. Switching e-mail contact off hides the address, not the
        // profile.
        QVERIFY(found.first()[u"email"_s].isNull());
        QVERIFY(await((*a)->from(u"professional_profiles"_s)
                          .update(QJsonObject{{u"is_public"_s, false}})
                          .eq(u"id"_s, id)
                          .execute())
                    .ok());
        // A failed call would give one element here, so an empty array means the search worked and
        // found nothing.
        QVERIFY(search(*b, {{u"search_query"_s, mark}}).isEmpty());
        const auto all = await((*b)->rpc(u"get_all_professional_profiles"_s).execute());
        QVERIFY(all.ok());
        // The function without search terms is a second way to the same profiles and has to leave
        // out the hidden one too.
        QVERIFY(!idsOf(all.value->data.toArray()).contains(id));
        // The call names no limit, so the bound of 500 rows is the server's own.
        QVERIFY(all.value->data.toArray().size() <= 500);
    }

    // The filters of the search as a table: text matched as itself, the city, the experience
    // range, availability and the category.
    void searchFilters_data() {
        QTest::addColumn<QJsonObject>("args");
        // Each letter stands for a profile made in the test, in the order the search must return
        // them.
        QTest::addColumn<QStringList>("expected"); // letters of the profiles found
        // % and _ are wildcards in LIKE, and commas, parentheses and quotes have a meaning in a
        // PostgREST filter. Taken as plain text they match only p, whose title contains the same
        // signs followed by the token.
        QTest::newRow("literal pattern signs")
            << QJsonObject{{u"search_query"_s, u"%_,()*\" {mark}"_s}} << QStringList{u"p"_s};
        // Both profiles are in this city. p, x and y are saved in that order, so y before x means
        // the newest comes first.
        QTest::newRow("city") << QJsonObject{{u"city_filter"_s, u"طنجة"_s}}
                              << QStringList{u"y"_s, u"x"_s};
        // Both ends belong to the range where it is tested: x with exactly 5 years is in, p with 3
        // lies inside, and y with 8 is out.
        QTest::newRow("two to five years")
            << QJsonObject{{u"min_experience"_s, 2}, {u"max_experience"_s, 5}}
            << QStringList{u"x"_s, u"p"_s};
        // The city alone would give y and x; y is saved as not available, which leaves x.
        QTest::newRow("available only, city")
            << QJsonObject{{u"availability_filter"_s, true}, {u"city_filter"_s, u"طنجة"_s}}
            << QStringList{u"x"_s};
        // An overlong text has to be answered with an empty result. An error would show up in the
        // test as "?".
        QTest::newRow("ten thousand letters")
            << QJsonObject{{u"search_query"_s, QString(10000, u'ب')}} << QStringList{};
    }
    void searchFilters() {
        QFETCH(QJsonObject, args);
        QFETCH(QStringList, expected);
        auto x = users.take(), y = users.take(), p = users.take(), reader = users.take();
        QVERIFY(x->ok() && y->ok() && p->ok() && reader->ok());
        const QString mark = token();
        // The ids are new on each run, so they are mapped to the fixed letters used in the table.
        QHash<QString, QString> letters;
        letters.insert(profile(*p, {{u"job_title"_s, QString(u"مبرمج %_,()*\" "_s + mark)},
                                    {u"experience_years"_s, 3},
                                    {u"location_city"_s, u"فاس"_s}}),
                       u"p"_s);
        letters.insert(profile(*x, {{u"job_title"_s, QString(u"مبرمج "_s + mark)},
                                    {u"experience_years"_s, 5},
                                    {u"location_city"_s, u"طنجة"_s}}),
                       u"x"_s);
        letters.insert(profile(*y, {{u"job_title"_s, QString(u"مبرمج "_s + mark)},
                                    {u"experience_years"_s, 8},
                                    {u"is_available"_s, false},
                                    {u"location_city"_s, u"طنجة"_s}}),
                       u"y"_s);
        // A profile that could not be saved would be entered under an empty id, so this one check
        // covers all three. It also keeps the empty id free to be shown as "?".
        QVERIFY(!letters.contains(QString()));
        // The query narrows to this test's rows ("{mark}" stands for them).
        const QString query = args.value(u"search_query"_s).toString(u"{mark}"_s);
        // Rows without a query get the bare token: the city row becomes the token plus the city
        // filter. In the first row the signs stay and only "{mark}" is replaced, giving the end of
        // p's title.
        args.insert(u"search_query"_s, QString(query).replace(u"{mark}"_s, mark));
        QStringList found;
        // Profiles from outside this test, and the failure text of search(), have no letter and
        // appear as "?", so they can't go unnoticed.
        for (const QString& id : idsOf(search(*reader, args)))
            found.append(letters.value(id, u"?"_s));
        QCOMPARE(found, expected);
    }

    // Sorting takes only the listed columns and the page size is bounded; anonymous callers
    // get nothing.
    void searchArgumentsAreChecked() {
        auto b = users.take();
        QVERIFY(b->ok());
        // Both texts go on after a column name or a direction with a second statement, which would
        // take effect if they were pasted into an ORDER BY. They are refused with an error, not
        // replaced by a default order.
        for (const QJsonObject& bad : {QJsonObject{{u"sort_by"_s, u"id; drop table x"_s}},
                                       QJsonObject{{u"sort_order"_s, u"DESC; select 1"_s}}}) {
            QVERIFY(
                await((*b)->rpc(u"search_professional_profiles"_s, bad).execute()).backendError);
        }
        const QJsonArray many = search(*b, {{u"limit_count"_s, 100000}});
        QVERIFY(many.size() <= 100);
        // The negative limit is accepted and gives no rows; a refusal would have left one element
        // in the array.
        QVERIFY(search(*b, {{u"limit_count"_s, -5}}).isEmpty());
        auto anon = harness.makeClient();
        // No arguments are passed, so the refusal is about the caller and not about a bad value.
        QVERIFY(await(anon->rpc(u"search_professional_profiles"_s, QJsonObject{}).execute())
                    .backendError);
    }

    // A view or contact counts once per user and day, never the owner's, never a hidden
    // profile's; the counters move only through the functions.
    void countersCountOncePerUserAndDay() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        const QString id = profile(*a, {});
        QVERIFY(!id.isEmpty());
        const QJsonObject args{{u"profile_uuid"_s, id}};
        // Of 100 calls by C one counts, and B's single call makes two; A's view of its own profile
        // adds nothing. Each call is still answered with success, so the result shows only in the
        // stored counters.
        for (int i = 0; i < 100; ++i)
            QVERIFY(await((*c)->rpc(u"increment_profile_views"_s, args).execute()).ok());
        QVERIFY(await((*b)->rpc(u"increment_profile_views"_s, args).execute()).ok());
        QVERIFY(await((*a)->rpc(u"increment_profile_views"_s, args).execute()).ok());
        QVERIFY(await((*a)->rpc(u"increment_contact_count"_s, args).execute()).ok());
        QVERIFY(await((*c)->rpc(u"increment_contact_count"_s, args).execute()).ok());
        QVERIFY(await((*c)->rpc(u"increment_contact_count"_s, args).execute()).ok());
        QJsonObject stored = adminProfile(id);
        QCOMPARE(stored.value(u"profile_views"_s).toInt(), 2);
        // C contacts twice and counts once, A's own contact doesn't count: 1. Views and contacts
        // are kept apart, so C's earlier views don't use up its contact.
        QCOMPARE(stored.value(u"contact_count"_s).toInt(), 1);

        // B and C have been counted today already, so only a new user can show that a hidden
        // profile gains no views.
        auto d = users.take();
        QVERIFY(d->ok());
        QVERIFY(await((*a)->from(u"professional_profiles"_s)
                          .update(QJsonObject{{u"is_public"_s, false}})
                          .eq(u"id"_s, id)
                          .execute())
                    .ok());
        QVERIFY(await((*d)->rpc(u"increment_profile_views"_s, args).execute()).ok());
        QCOMPARE(adminProfile(id).value(u"profile_views"_s).toInt(), 2);
    }

    // Job offers: the profile's owner reads and answers those addressed to it, nobody else;
    // marriage rows addressed to the same user stay out of the jobs area, also on delete.
    void jobOffersBelongToTheProfileOwner() {
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        const QString id = profile(*a, {});
        QVERIFY(!id.isEmpty());
        // A job offer names a profile and a requester, a marriage request a sender and a receiver.
        // Both live in the same table, which is why the test has to show that they are kept apart.
        const QString offer = seedRequest({{u"profile_id"_s, id},
                                           {u"requester_id"_s, b->userId()},
                                           {u"message"_s, u"عرض"_s},
                                           {u"company_name"_s, u"شركة"_s}});
        // Uses a random id that belongs to no profile, and is expected to fail even with the admin
        // request.
        const QString sent =
            seedRequest({{u"profile_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                         {u"requester_id"_s, a->userId()}});
        const QString marriage = seedRequest({{u"sender_id"_s, b->userId()},
                                              {u"receiver_id"_s, a->userId()},
                                              {u"status"_s, u"pending"_s}});
        QVERIFY(!offer.isEmpty() && !marriage.isEmpty());
        QVERIFY(sent.isEmpty()); // a job offer needs a real profile

        const auto byC =
            await((*c)->from(u"contact_requests"_s).select(u"id"_s).eq(u"id"_s, offer).execute());
        // C asks for the offer by its exact id and still gets a successful answer without rows, so
        // knowing the id is not enough.
        QVERIFY(byC.ok() && byC.value->data.toArray().isEmpty());
        const auto answeredByC = await((*c)->from(u"contact_requests"_s)
                                           .update(QJsonObject{{u"status"_s, u"accepted"_s}})
                                           .eq(u"id"_s, offer)
                                           .select(u"id"_s)
                                           .execute());
        QVERIFY(!answeredByC.ok() || answeredByC.value->data.toArray().isEmpty());

        // A reads its job offer as a job row; the marriage request addressed to it is the
        // marriage area's (readable to its two members, never as a job).
        const auto mine = await((*a)->from(u"contact_requests"_s)
                                    .select(u"id,kind"_s)
                                    .eq(u"kind"_s, u"job"_s)
                                    .execute());
        QVERIFY(mine.ok());
        // The marriage request also concerns A, but the filter on the kind must return exactly the
        // one offer.
        QCOMPARE(idsOf(mine.value->data.toArray()), QStringList{offer});
        const auto asMarriage = await(
            (*a)->from(u"contact_requests"_s).select(u"id,kind"_s).eq(u"id"_s, marriage).execute());
        QVERIFY(asMarriage.ok());
        // The seeded row named no kind, so this value was set by the server.
        QCOMPARE(asMarriage.value->data.toArray().first()[u"kind"_s].toString(), u"marriage"_s);

        // Only "accepted" or "declined", and only the answer's columns.
        QVERIFY(await((*a)->from(u"contact_requests"_s)
                          .update(QJsonObject{{u"status"_s, u"expired"_s}})
                          .eq(u"id"_s, offer)
                          .execute())
                    .backendError);
        // The text of the offer is the requester's. The profile's owner may answer it but not
        // rewrite it.
        QVERIFY(await((*a)->from(u"contact_requests"_s)
                          .update(QJsonObject{{u"message"_s, u"غير"_s}})
                          .eq(u"id"_s, offer)
                          .execute())
                    .backendError);
        // An answer without a text of its own: the null is accepted beside a permitted status, and
        // both columns belong to the answer.
        QVERIFY(await((*a)->from(u"contact_requests"_s)
                          .update(QJsonObject{{u"status"_s, u"accepted"_s},
                                              {u"response_message"_s, QJsonValue::Null}})
                          .eq(u"id"_s, offer)
                          .execute())
                    .ok());
        const QJsonObject answered =
            harness.adminRest("GET", u"/rest/v1/contact_requests?id=eq."_s + offer)
                .toArray()
                .first()
                .toObject();
        QCOMPARE(answered.value(u"status"_s).toString(), u"accepted"_s);
        // A's update sent a status and a message but no time, so the time of the answer comes from
        // the server.
        QVERIFY(!answered.value(u"responded_at"_s).isNull());

        // Deleting removes the profile and its job rows in one go; the marriage row stays.
        const auto removed = await((*a)->rpc(u"delete_professional_profile"_s).execute());
        QVERIFY(removed.ok());
        // The function answers with the id of the profile it removed, which tells the caller that
        // there was one.
        QCOMPARE(removed.value->data.toString(), id);
        QVERIFY(harness.adminRest("GET", u"/rest/v1/contact_requests?id=eq."_s + offer)
                    .toArray()
                    .isEmpty());
        // A is the receiver of this row, so a delete that went by the user alone would have taken
        // it along with the offer.
        QCOMPARE(harness.adminRest("GET", u"/rest/v1/contact_requests?id=eq."_s + marriage)
                     .toArray()
                     .size(),
                 1);
        QVERIFY(adminProfile(id).isEmpty());
        const auto again = await((*a)->rpc(u"delete_professional_profile"_s).execute());
        // A second call finds no profile and answers null without an error, so repeating the
        // deletion does no harm.
        QVERIFY(again.ok() && again.value->data.isNull());
    }
};

// The moc output has to follow the class in this same unit, because the class with Q_OBJECT has no
// header of its own.
HALVIO_REGISTER_TEST(JobsPoliciesTest)
#include "jobs_policies_test.moc"
