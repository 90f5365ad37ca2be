// Charity through REST, each user on a client of its own: the owner A, markers B and C. Only the
// owner changes an item; the server keeps the owner, the count, the live flag and the times; an
// anonymous item's owner reaches nobody else; marks are one atomic toggle that notifies the
// owner once per marker while their switch allows it; pictures stay in their uploader's folder
// and go with their item.
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Each test takes signed-in users from the pool, acts through their own clients, and mostly reads
// the row back with the harness's admin request, so what a user was answered and what the table
// holds are checked apart. The helpers turn a failed request into a value that a successful one
// doesn't give here, such as an empty id, -1 or nullopt, and a refusal can be compared like any
// other result. Checks are tied to ids the test has just made, or to bounds where a figure covers
// the whole table.
class CharityPoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Built from the harness, so the harness must stay declared above it: members are constructed
    // in order of declaration and destroyed in reverse.
    halvio::test::SignedInPool users{harness, u"charity-rules"_s};

    // A row the server accepts as it stands and that names none of the server's own columns. Tests
    // replace or add a field, so a refusal can be traced to that change.
    static QJsonObject itemRow(const QString& title = u"ملابس شتوية للأطفال"_s) {
        return {{u"title"_s, title},
                {u"description"_s, u"ملابس نظيفة بحالة جيدة لعمر خمس سنوات"_s},
                {u"type"_s, u"donation"_s},
                {u"category"_s, u"clothes"_s},
                {u"city"_s, u"الرياض"_s},
                {u"phone_number"_s, u"0551234567"_s}};
    }
    // Inserts as the given user and returns the new id; single() makes the answer one object
    // instead of an array. A failure comes back as an empty string without its reason, which lets
    // the same helper serve the tests that expect a refusal.
    QString addItem(SignedInClient& who, QJsonObject row = itemRow()) {
        const auto out =
            await(who->from(u"charity_items"_s).insert(row).select(u"id"_s).single().execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }
    // Reads with the admin request, so the row is found whoever owns it. A missing row gives an
    // empty object, which the deletion test relies on.
    QJsonObject stored(const QString& id) {
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/charity_items?id=eq."_s + id).toArray();
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }
    // Three outcomes: true for a mark made, false for one taken back, nullopt for a call that
    // failed or answered something other than a boolean.
    std::optional<bool> toggle(SignedInClient& who, const QString& id) {
        const auto out =
            await(who->rpc(u"toggle_charity_interest"_s, {{u"p_item_id"_s, id}}).execute());
        // toBool() gives false for a value that isn't a boolean, so without this check an odd
        // answer would pass for a mark taken back.
        if (!out.ok() || !out.value->data.isBool())
            return std::nullopt;
        return out.value->data.toBool();
    }
    // Narrowed by receiver and item, so notices about other items or to other users don't disturb
    // the counts.
    QJsonArray interestNotices(const QString& owner, const QString& item) {
        return harness
            .adminRest("GET", u"/rest/v1/notifications?type=eq.charity_interest&receiver_id=eq."_s +
                                  owner + u"&ref_id=eq."_s + item)
            .toArray();
    }
    // Returns how many rows the update changed: 1 when it worked, 0 when the request was accepted
    // but matched no row this user may change, and -1 when the request itself failed. The select
    // brings the changed rows back so they can be counted.
    int changed(SignedInClient& who, const QString& id, const QJsonObject& values) {
        const auto out = await(
            who->from(u"charity_items"_s).update(values).eq(u"id"_s, id).select(u"id"_s).execute());
        return out.ok() ? int(out.value->data.toArray().size()) : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        // The choice is static rather than tied to a client, so it is made once, before a test
        // takes its first user.
        halvio::SecureStore::useInMemoryBackend();
        // Qt Test runs no test function after a failure here, so a backend that is down gives one
        // clear message instead of many failed requests.
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // What a client sends beyond the item's own fields is refused or replaced by the server's.
    void theServerKeepsItsColumns_data() {
        // The test function runs once for each row below. The value is a QJsonValue because the
        // columns differ in type: text, a number and a boolean.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QJsonValue>("value");
        // A random id, so it differs from A's own, which the stored row is compared with at the
        // end.
        QTest::newRow("owner") << u"user_id"_s
                               << QJsonValue(QUuid::createUuid().toString(QUuid::WithoutBraces));
        QTest::newRow("count") << u"interest_count"_s << QJsonValue(50);
        QTest::newRow("live flag") << u"is_active"_s << QJsonValue(false);
        QTest::newRow("creation time") << u"created_at"_s << QJsonValue(u"2001-01-01T00:00:00Z"_s);
        QTest::newRow("completion time")
            << u"completed_at"_s << QJsonValue(u"2001-01-01T00:00:00Z"_s);
    }
    void theServerKeepsItsColumns() {
        QFETCH(QString, column);
        QFETCH(QJsonValue, value);
        auto a = users.take();
        QVERIFY(a->ok());
        QJsonObject row = itemRow();
        row.insert(column, value);
        // The column is tried on both ways in: here with an insert, further down with an update.
        // The refused insert leaves no item behind, so a plain one is added for the update.
        QVERIFY2(addItem(*a, row).isEmpty(), "an insert naming a server column went through");
        const QString id = addItem(*a);
        QVERIFY(!id.isEmpty());
        // -1 and not 0: even the owner's request is refused outright for naming the column. In the
        // "count" row A sends interest_count 50, gets -1, and the stored count is still 0.
        QCOMPARE(changed(*a, id, {{column, value}}), -1);
        const QJsonObject after = stored(id);
        QCOMPARE(after[u"user_id"_s].toString(), a->userId());
        QCOMPARE(after[u"interest_count"_s].toInt(), 0);
        QCOMPARE(after[u"is_active"_s].toBool(), true);
        // The object is const, so a column that wasn't there would read as undefined, for which
        // isNull() is false. The check needs the column present and null.
        QVERIFY(after[u"completed_at"_s].isNull());
    }

    // Bad values never reach the table, whatever the screen let through.
    void badValuesAreRefused_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QJsonValue>("value");
        // Three spaces, four letters, three spaces: ten characters as sent but four once trimmed.
        // A minimum counted before trimming would see ten.
        QTest::newRow("title of four letters in spaces")
            << u"title"_s << QJsonValue(u"   عنوا   "_s);
        // This row and the next lie on either side of the allowed length; the description in
        // itemRow() lies between them.
        QTest::newRow("description of 9") << u"description"_s << QJsonValue(u"123456789"_s);
        QTest::newRow("description of 100000")
            << u"description"_s << QJsonValue(QString(100000, u'ث'));
        QTest::newRow("city of spaces") << u"city"_s << QJsonValue(u"    "_s);
        QTest::newRow("phone with a path") << u"phone_number"_s << QJsonValue(u"05/../?#x"_s);
        // Differs from the accepted "request" by its capital letter alone, so the comparison has
        // to respect case.
        QTest::newRow("unknown type") << u"type"_s << QJsonValue(u"Request"_s);
        QTest::newRow("unknown category") << u"category"_s << QJsonValue(u"toys"_s);
        QTest::newRow("six pictures")
            << u"images"_s
            << QJsonValue(QJsonArray{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s});
    }
    void badValuesAreRefused() {
        QFETCH(QString, column);
        QFETCH(QJsonValue, value);
        auto a = users.take();
        QVERIFY(a->ok());
        QJsonObject row = itemRow();
        // insert() replaces the value already under that key. The rest of the row stays
        // acceptable, so the empty id below points to this one column.
        row.insert(column, value);
        QVERIFY(addItem(*a, row).isEmpty());
    }

    // Only the owner updates, completes or deletes; completion is stamped by the server once.
    void onlyTheOwnerChangesAnItem() {
        auto a = users.take(), c = users.take();
        QVERIFY(a->ok() && c->ok());
        const QString id = addItem(*a);
        QVERIFY(!id.isEmpty());
        // 0 rather than -1: C's update is a valid request that finds no row it may change.
        QCOMPARE(changed(*c, id, {{u"title"_s, u"عنوان آخر تماماً"_s}}), 0);
        QCOMPARE(changed(*c, id, {{u"is_completed"_s, true}}), 0);
        // The delete asks for the removed ids as well, because success alone doesn't tell a delete
        // that removed the row from one that matched nothing.
        const auto removed = await(
            (*c)->from(u"charity_items"_s).remove().eq(u"id"_s, id).select(u"id"_s).execute());
        QVERIFY(removed.ok());
        QCOMPARE(removed.value->data.toArray().size(), 0);
        QCOMPARE(stored(id)[u"title"_s].toString(), itemRow()[u"title"_s].toString());
        QCOMPARE(stored(id)[u"is_completed"_s].toBool(), false);

        // Ten minutes of slack let the server's clock run behind this machine's, while a stamp
        // from long ago would still fail.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-600);
        QCOMPARE(changed(*a, id, {{u"is_completed"_s, true}}), 1);
        // A null completed_at becomes an empty string and parses to an invalid date, so isValid()
        // also catches a stamp that was not set.
        const QDateTime done =
            QDateTime::fromString(stored(id)[u"completed_at"_s].toString(), Qt::ISODateWithMs);
        QVERIFY(done.isValid() && done > before);
        // Completion is one way.
        QCOMPARE(changed(*a, id, {{u"is_completed"_s, false}}), 1);
        // The update above still reports one changed row, because the server accepts the request
        // and keeps the old value. Only reading the row back shows that.
        QCOMPARE(stored(id)[u"is_completed"_s].toBool(), true);
        // A cleared phone clears the stored number.
        QCOMPARE(changed(*a, id, {{u"phone_number"_s, QJsonValue()}}), 1);
        // The update carries an explicit JSON null. A column left out of an update keeps its
        // value, so leaving the phone out would not clear it.
        QVERIFY(stored(id)[u"phone_number"_s].isNull());
    }

    // An anonymous item names its owner only to that owner; the table answers only the owner.
    void anonymousItemsHideTheirOwner() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        QJsonObject row = itemRow();
        row.insert(u"is_anonymous"_s, true);
        row.insert(u"type"_s, u"request"_s);
        const QString id = addItem(*a, row);
        QVERIFY(!id.isEmpty());
        // Reads one item from the table or the view as the given user. A failed request also gives
        // an empty array, so a size of 0 means only that this user got nothing.
        const auto read = [&](SignedInClient& who, const QString& relation) {
            const auto out = await(who->from(relation).select(u"*"_s).eq(u"id"_s, id).execute());
            return out.ok() ? out.value->data.toArray() : QJsonArray();
        };
        const QJsonArray seen = read(*b, u"charity_items_public"_s);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first()[u"user_id"_s].toString(), QString());
        // The view has to return the name as null; a field left out would be undefined, and
        // isNull() is false for that.
        QVERIFY(seen.first()[u"user_name"_s].isNull());
        // Searches the whole answer for A's id, since the select takes every column and the id
        // could also appear in one that isn't checked by name.
        QVERIFY(!QJsonDocument(seen).toJson().contains(a->userId().toUtf8()));
        QCOMPARE(read(*b, u"charity_items"_s).size(), 0);
        // The same view answers by caller: B got no owner for this row, while A gets its own id.
        QCOMPARE(read(*a, u"charity_items_public"_s).first()[u"user_id"_s].toString(), a->userId());
        QCOMPARE(read(*a, u"charity_items"_s).size(), 1);
    }

    // One toggle is one step that answers the new state; the count follows the marks; the
    // owner hears once per marker while the switch is on; marks are their user's alone.
    void interestMarks() {
        // The count runs like this: B and C make 2, B's withdrawal 1, B again 2, A's own mark 3,
        // D's mark 4. The notices reach 2 with B and C and stay there.
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        const QString id = addItem(*a);
        QVERIFY(!id.isEmpty());
        // The expected value is wrapped in an optional so that QCOMPARE has the same type on both
        // sides; a refused call, nullopt, equals neither true nor false.
        QCOMPARE(toggle(*b, id), std::optional<bool>(true));
        QCOMPARE(toggle(*c, id), std::optional<bool>(true));
        QCOMPARE(stored(id)[u"interest_count"_s].toInt(), 2);
        QJsonArray notices = interestNotices(a->userId(), id);
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices.first()[u"data"_s][u"title"_s].toString(),
                 itemRow()[u"title"_s].toString());
        // Taken back and made again inside the window: no second notice.
        QCOMPARE(toggle(*b, id), std::optional<bool>(false));
        QCOMPARE(stored(id)[u"interest_count"_s].toInt(), 1);
        QCOMPARE(toggle(*b, id), std::optional<bool>(true));
        QCOMPARE(interestNotices(a->userId(), id).size(), 2);
        // C neither reads nor writes B's marks.
        const auto theirs = await((*c)->from(u"charity_interests"_s)
                                      .select(u"item_id"_s)
                                      .eq(u"user_id"_s, b->userId())
                                      .execute());
        // B has a mark at this point, so an empty answer shows that the row is hidden from C, not
        // that it is missing.
        QVERIFY(theirs.ok());
        QCOMPARE(theirs.value->data.toArray().size(), 0);
        QVERIFY(!await((*c)->from(u"charity_interests"_s)
                           .insert(QJsonObject{{u"item_id"_s, id}, {u"user_id"_s, b->userId()}})
                           .execute())
                     .ok());
        // This delete succeeds because it matches no row open to C. The proof that B's mark
        // survived is the count of 2 below.
        QVERIFY(
            await(
                (*c)->from(u"charity_interests"_s).remove().eq(u"user_id"_s, b->userId()).execute())
                .ok());
        QCOMPARE(stored(id)[u"interest_count"_s].toInt(), 2);
        // Own marks notify nobody; with the owner's switch off a new marker notifies nobody.
        QCOMPARE(toggle(*a, id), std::optional<bool>(true));
        // merge-duplicates together with on_conflict turns the insert into an upsert, so it works
        // whether or not A already has a settings row.
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/user_settings?on_conflict=user_id"_s,
                           QJsonObject{{u"user_id"_s, a->userId()},
                                       {u"notify_charity_interest"_s, false}},
                           {{"Prefer", "resolution=merge-duplicates"}})
                    .ok());
        // A new user is needed: B and C have already caused their one notice, so another toggle by
        // them would say nothing about the switch.
        auto d = users.take();
        QVERIFY(d->ok());
        QCOMPARE(toggle(*d, id), std::optional<bool>(true));
        QCOMPARE(interestNotices(a->userId(), id).size(), 2);
        QCOMPARE(stored(id)[u"interest_count"_s].toInt(), 4);
        // A completed item takes no new mark.
        QCOMPARE(changed(*a, id, {{u"is_completed"_s, true}}), 1);
        // E has no mark yet, so its toggle could only be a new mark and not a withdrawal. The
        // refusal is nullopt, distinct from the false of a mark taken back.
        auto e = users.take();
        QVERIFY(e->ok());
        QCOMPARE(toggle(*e, id), std::nullopt);
        auto anon = harness.makeClient();
        QVERIFY(
            !await(anon->rpc(u"toggle_charity_interest"_s, {{u"p_item_id"_s, id}}).execute()).ok());
    }

    // Reports go in under the reporter's name and are read by administrators only.
    void reportsAreWriteOnly() {
        auto a = users.take(), c = users.take();
        QVERIFY(a->ok() && c->ok());
        const QString id = addItem(*a);
        // The reporter isn't named in the row. No select follows either: asking for the new row
        // back needs the right to read it, which C lacks.
        QVERIFY(await((*c)->from(u"charity_reports"_s)
                          .insert(QJsonObject{{u"item_id"_s, id}, {u"reason"_s, u"مخالف"_s}})
                          .execute())
                    .ok());
        // Runs after C's report is stored. Both the item's owner and the reporter get a successful
        // answer without rows.
        for (SignedInClient* who : {a.get(), c.get()}) {
            const auto read = await((*who)->from(u"charity_reports"_s).select(u"*"_s).execute());
            QVERIFY(read.ok());
            QCOMPARE(read.value->data.toArray().size(), 0);
        }
        // C names A as the reporter. The refusal keeps a user from filing a report in someone
        // else's name.
        QVERIFY(!await((*c)->from(u"charity_reports"_s)
                           .insert(QJsonObject{{u"item_id"_s, id}, {u"reporter_id"_s, a->userId()}})
                           .execute())
                     .ok());
    }

    // Charity pictures go only into the uploader's folder.
    void picturesStayInTheirFolder_data() {
        QTest::addColumn<QString>("owner"); // "self", "other", "none"
        QTest::addColumn<bool>("stored");
        QTest::newRow("own folder") << "self" << true;
        QTest::newRow("another user's folder") << "other" << false;
        QTest::newRow("no folder") << "none" << false;
    }
    void picturesStayInTheirFolder() {
        QFETCH(QString, owner);
        // Inside this test the flag hides the helper function of the same name.
        QFETCH(bool, stored);
        auto a = users.take(), c = users.take();
        QVERIFY(a->ok() && c->ok());
        // The milliseconds give each run a new name, so a picture from an earlier run doesn't
        // stand in the way.
        const QString name =
            u"charity_"_s + QString::number(QDateTime::currentMSecsSinceEpoch()) + u"_0.jpg"_s;
        // C is the uploader in all three cases and the file name stays the same; only the folder
        // in front of it changes.
        const QString path = owner == u"self"    ? c->userId() + u'/' + name
                             : owner == u"other" ? a->userId() + u'/' + name
                                                 : name;
        const auto up = await(
            (*c)->storage()
                .from(u"media"_s)
                .upload(path, QByteArray("\xFF\xD8\xFF", 3), {.contentType = u"image/jpeg"_s}));
        QCOMPARE(up.ok(), stored);
    }

    // The statistics are the server's counts: between counts made in SQL around them.
    void statisticsAreCountedByTheServer() {
        auto a = users.take();
        QVERIFY(a->ok());
        const QString done = addItem(*a);
        // The second item stays open, so the number of completed items and the number of items
        // can't be the same by chance.
        QVERIFY(!done.isEmpty() && !addItem(*a).isEmpty());
        QCOMPARE(changed(*a, done, {{u"is_completed"_s, true}}), 1);
        const auto count = [&](const QString& filter) {
            const auto out = harness.admin("GET", u"/rest/v1/charity_items?select=id&"_s + filter,
                                           {}, {{"Prefer", "count=exact"}, {"Range", "0-0"}});
            return out.ok() ? out.value->header("content-range").split('/').last().toInt() : -1;
        };
        // The five seconds make this week slightly shorter than the server's. Counted at 12:00:00
        // it starts at 12:00:05 seven days ago; a server answering three seconds later starts at
        // 12:00:03 and still includes every item counted here. UTC ends in Z, which avoids the
        // plus sign of an offset, read as a space in a query.
        const QString week =
            QDateTime::currentDateTimeUtc().addDays(-7).addSecs(5).toString(Qt::ISODateWithMs);
        const int completedBefore = count(u"is_completed=eq.true"_s);
        const int weekBefore = count(u"created_at=gte."_s + week);
        const auto stats = await((*a)->rpc(u"get_charity_stats"_s).execute());
        QVERIFY(stats.ok());
        const int completedAfter = count(u"is_completed=eq.true"_s);
        const QJsonObject s = stats.value->data.toObject();
        // Other items may be completed while the test runs, so the figure is held between the
        // counts before and after the call instead of matched exactly.
        QVERIFY(s[u"completed"_s].toInt() >= completedBefore);
        QVERIFY(s[u"completed"_s].toInt() <= completedAfter);
        QVERIFY(s[u"this_week"_s].toInt() >= weekBefore);
        QVERIFY(s[u"active_users"_s].toInt() >= 1);
        // Fits a count of distinct users behind the week's items: A alone, with two items, would
        // give 1 user and 2 items.
        QVERIFY(s[u"active_users"_s].toInt() <= s[u"this_week"_s].toInt());
    }

    // Deleting all of one's data removes marks, items, their pictures and reports at once, and
    // the marks others made on those items.
    void deletingAllDataRemovesEverything() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QString path = a->userId() + u"/charity_"_s +
                             QString::number(QDateTime::currentMSecsSinceEpoch()) + u"_0.jpg"_s;
        const auto up = await(
            (*a)->storage()
                .from(u"media"_s)
                .upload(path, QByteArray("\xFF\xD8\xFF", 3), {.contentType = u"image/jpeg"_s}));
        QVERIFY(up.ok());
        // The item refers to its picture by public address, while upload and download use the path
        // inside the bucket.
        const QString address = (*a)->storage().from(u"media"_s).getPublicUrl(path);
        QJsonObject row = itemRow();
        row.insert(u"images"_s, QJsonArray{address});
        const QString mine = addItem(*a, row);
        const QString theirs = addItem(*b);
        QVERIFY(!mine.isEmpty() && !theirs.isEmpty());
        // The marks are crossed on purpose: A's mark sits on an item that survives, B's on one
        // that is deleted, so both directions are tested.
        QCOMPARE(toggle(*a, theirs), std::optional<bool>(true));
        QCOMPARE(toggle(*b, mine), std::optional<bool>(true));
        // The report is about B's item, which stays, so its disappearance can't be a side effect
        // of deleting the item it refers to.
        QVERIFY(await((*a)->from(u"charity_reports"_s)
                          .insert(QJsonObject{{u"item_id"_s, theirs}})
                          .execute())
                    .ok());
        QVERIFY(await((*a)->rpc(u"delete_my_charity_data"_s).execute()).ok());
        QVERIFY(stored(mine).isEmpty());
        // A's was the only mark on B's item, so the count must fall from 1 to 0 when the mark is
        // removed by the server.
        QCOMPARE(stored(theirs)[u"interest_count"_s].toInt(), 0);
        QCOMPARE(harness.adminRest("GET", u"/rest/v1/charity_interests?item_id=eq."_s + mine)
                     .toArray()
                     .size(),
                 0);
        QCOMPARE(
            harness.adminRest("GET", u"/rest/v1/charity_reports?reporter_id=eq."_s + a->userId())
                .toArray()
                .size(),
            0);
        const auto gone = await((*a)->storage().from(u"media"_s).download(path));
        QVERIFY(!gone.ok());
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output is included right after this
// line; the meta-object code would otherwise not be part of this unit.
HALVIO_REGISTER_TEST(CharityPoliciesTest)
#include "charity_policies_test.moc"
