// Notes through REST, each user on a client of its own: nobody but the owner reads, changes,
// toggles or deletes a note, nobody writes one for someone else, the server keeps ids, owners
// and times, and a pin or archive toggle is one statement.
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Each slot works with users of its own and checks a rule twice where it can: by what the client
// is told, and by what stored() then finds with admin rights. Forbidden changes to existing notes
// mostly look like success with no rows, so the second look is what proves that the note is
// untouched.
class NotesPoliciesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Built from harness and therefore declared after it, as members are constructed in
    // declaration order.
    halvio::test::SignedInPool users{harness, u"notes-rules"_s};

    // The owner is an argument and not taken from a client, so a test can also build a row in
    // someone else's name.
    static QJsonObject noteRow(const QString& owner, const QString& title) {
        return {{u"user_id"_s, owner}, {u"title"_s, title}, {u"content"_s, u"نص"_s}};
    }
    // Returns the row as the server stored it, including the id and times it assigned, or an empty
    // object if the insert failed.
    QJsonObject insert(SignedInClient& who, QJsonObject row) {
        const auto out = await(who->from(u"notes"_s).insert(row).select().single().execute());
        return out.ok() ? out.value->data.toObject() : QJsonObject();
    }
    // An empty array can mean a hidden note as well as a failed call, so the owner's read of the
    // same id is checked first.
    QJsonArray rowsOf(SignedInClient& who, const QString& id) {
        const auto out = await(who->from(u"notes"_s).select().eq(u"id"_s, id).execute());
        return out.ok() ? out.value->data.toArray() : QJsonArray();
    }
    // Reads past the row policies. An unknown id gives an empty object, whose flags would read as
    // false, so callers also compare a field that cannot be empty or use an id known to exist.
    QJsonObject stored(const QString& id) {
        return harness.adminRest("GET", u"/rest/v1/notes?id=eq."_s + id)
            .toArray()
            .first()
            .toObject();
    }

private Q_SLOTS:
    void initTestCase() {
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    void onlyTheOwnerReachesANote() {
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        const QJsonObject note = insert(*a, noteRow(a->userId(), u"سر"_s));
        const QString id = note[u"id"_s].toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(rowsOf(*a, id).size(), 1);
        // The same query that gave the owner one row gives B none.
        QVERIFY(rowsOf(*b, id).isEmpty());

        // B's changes reach nothing.
        const auto update =
            await((*b)->from(u"notes"_s)
                      .update(QJsonObject{{u"title"_s, u"مسروقة"_s}, {u"content"_s, u"x"_s}})
                      .eq(u"id"_s, id)
                      .select()
                      .execute());
        QVERIFY(update.ok());
        QVERIFY(update.value->data.toArray().isEmpty());
        // The rows are not asked for here, so this only shows that the call was answered; the read
        // after the loop shows that the note still exists.
        const auto removed = await((*b)->from(u"notes"_s).remove().eq(u"id"_s, id).execute());
        QVERIFY(removed.ok());
        // Both functions return the notes they changed, so for B's call the array has to be empty.
        for (const QString& fn : {u"toggle_note_pin"_s, u"toggle_note_archive"_s}) {
            const auto toggled = await((*b)->rpc(fn, {{u"note_id"_s, id}}).execute());
            QVERIFY2(toggled.ok(), qPrintable(toggled.describe()));
            QVERIFY(toggled.value->data.toArray().isEmpty());
        }
        const QJsonObject after = stored(id);
        // The title also proves that the row was found, which the two false flags below could not
        // do alone.
        QCOMPARE(after[u"title"_s].toString(), u"سر"_s);
        QCOMPARE(after[u"content"_s].toString(), u"نص"_s);
        QCOMPARE(after[u"is_pinned"_s].toBool(), false);
        QCOMPARE(after[u"is_archived"_s].toBool(), false);

        // Nobody writes a note for someone else, nor moves one to themselves.
        const auto forged =
            await((*b)->from(u"notes"_s).insert(noteRow(a->userId(), u"مزيفة"_s)).execute());
        QVERIFY(!forged.ok());
        const auto moved = await((*a)->from(u"notes"_s)
                                     .update(QJsonObject{{u"user_id"_s, b->userId()}})
                                     .eq(u"id"_s, id)
                                     .select()
                                     .execute());
        // Two behaviours are allowed: refusing the update, or accepting it and keeping the old
        // owner. The stored owner is compared afterwards in both cases.
        QVERIFY(!moved.ok() ||
                moved.value->data.toArray().first()[u"user_id"_s].toString() == a->userId());
        QCOMPARE(stored(id)[u"user_id"_s].toString(), a->userId());

        // Without a sign-in nothing is read.
        auto anon = harness.makeClient();
        const auto unsigned_ = await(anon->from(u"notes"_s).select().eq(u"id"_s, id).execute());
        // A refusal and an empty answer are equally good without a sign-in.
        QVERIFY(!unsigned_.ok() || unsigned_.value->data.toArray().isEmpty());
        QVERIFY(a->settle() && b->settle());
    }

    void theServerKeepsIdsAndTimes() {
        auto a = users.take();
        QVERIFY(a->ok());
        // The row brings its own id and times, and the insert must succeed with all three replaced
        // rather than be refused.
        QJsonObject row = noteRow(a->userId(), u"قديمة"_s);
        row.insert(u"id"_s, u"00000000-0000-4000-8000-000000000001"_s);
        row.insert(u"created_at"_s, u"2001-01-01T00:00:00Z"_s);
        row.insert(u"updated_at"_s, u"2001-01-01T00:00:00Z"_s);
        const QJsonObject note = insert(*a, row);
        QVERIFY(!note.isEmpty());
        QVERIFY(note[u"id"_s].toString() != row[u"id"_s].toString());
        // Looking for the sent year avoids comparing the server's clock with the one of the
        // machine running the test.
        QVERIFY(!note[u"created_at"_s].toString().startsWith(u"2001"_s));
        const QString id = note[u"id"_s].toString();
        const auto changed =
            await((*a)->from(u"notes"_s)
                      .update(QJsonObject{{u"content"_s, u"جديد"_s},
                                          {u"created_at"_s, u"2001-01-01T00:00:00Z"_s},
                                          {u"updated_at"_s, u"2001-01-01T00:00:00Z"_s}})
                      .eq(u"id"_s, id)
                      .select()
                      .single()
                      .execute());
        QVERIFY2(changed.ok(), qPrintable(changed.describe()));
        const QJsonObject after = changed.value->data.toObject();
        // Compared with the time from the insert, so an update can neither set created_at nor
        // refresh it.
        QCOMPARE(after[u"created_at"_s], note[u"created_at"_s]);
        // Both are timestamps from the same server, written with the year first, so comparing them
        // as text follows their order in time.
        QVERIFY(after[u"updated_at"_s].toString() > note[u"updated_at"_s].toString());
        QVERIFY(a->settle());
    }

    // The names are case-sensitive: inProgress is stored and inprogress is refused. A default
    // QJsonValue is JSON null, so a note may also have no task status.
    void storedNamesAndCountsAreChecked_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("type task") << u"type"_s << QJsonValue(u"task"_s) << true;
        QTest::newRow("type memo") << u"type"_s << QJsonValue(u"memo"_s) << false;
        QTest::newRow("category Work") << u"category"_s << QJsonValue(u"Work"_s) << false;
        QTest::newRow("status inProgress")
            << u"task_status"_s << QJsonValue(u"inProgress"_s) << true;
        QTest::newRow("status inprogress")
            << u"task_status"_s << QJsonValue(u"inprogress"_s) << false;
        QTest::newRow("status none") << u"task_status"_s << QJsonValue() << true;
        QTest::newRow("words below 0") << u"word_count"_s << QJsonValue(-1) << false;
        QTest::newRow("characters below 0") << u"character_count"_s << QJsonValue(-5) << false;
    }
    void storedNamesAndCountsAreChecked() {
        QFETCH(QString, column);
        QFETCH(QJsonValue, value);
        QFETCH(bool, accepted);
        auto a = users.take();
        QVERIFY(a->ok());
        QJsonObject row = noteRow(a->userId(), u"فحص"_s);
        row.insert(column, value);
        const auto out = await((*a)->from(u"notes"_s).insert(row).execute());
        // One comparison covers both directions: an entry marked true must go in and one marked
        // false must be refused.
        QCOMPARE(out.ok(), accepted);
        QVERIFY(a->settle());
    }

    // Two toggles sent at once end as two flips: each is one statement on the server.
    void togglesAreOneStatementEach() {
        auto a = users.take();
        QVERIFY(a->ok());
        const QString id = insert(*a, noteRow(a->userId(), u"تبديل"_s))[u"id"_s].toString();
        QVERIFY(!id.isEmpty());
        for (const QString& fn : {u"toggle_note_pin"_s, u"toggle_note_archive"_s}) {
            // start() does not wait, so the second call leaves before the first is answered. If a
            // toggle read the flag and wrote it back in separate steps, both could read false and
            // write true. As single statements they go from false to true and back to false.
            const auto first = halvio::test::start((*a)->rpc(fn, {{u"note_id"_s, id}}).execute());
            const auto second = halvio::test::start((*a)->rpc(fn, {{u"note_id"_s, id}}).execute());
            QVERIFY(first->wait(halvio::test::kAwaitLimit) &&
                    second->wait(halvio::test::kAwaitLimit));
            QVERIFY(first->ok() && second->ok());
            const QString flag = fn == u"toggle_note_pin"_s ? u"is_pinned"_s : u"is_archived"_s;
            QCOMPARE(stored(id)[flag].toBool(), false);
            // Two toggles that did nothing would also have left false, so a third must give true.
            const auto once = await((*a)->rpc(fn, {{u"note_id"_s, id}}).single().execute());
            QVERIFY2(once.ok(), qPrintable(once.describe()));
            QCOMPARE(once.value->data.toObject()[flag].toBool(), true);
        }
        QVERIFY(a->settle());
    }

    // An import is one statement of many notes.
    void oneStatementTakesAnImport() {
        auto a = users.take();
        QVERIFY(a->ok());
        QJsonArray rows;
        for (int i = 0; i < 300; ++i)
            rows.append(noteRow(a->userId(), u"مستوردة %1"_s.arg(i)));
        // The array goes out as one insert, so the 300 notes are stored together or not at all.
        const auto out = await((*a)->from(u"notes"_s).insert(rows).execute());
        QVERIFY2(out.ok(), qPrintable(out.describe()));
        // With head set, no rows are sent back, only the exact count. It covers every note this
        // user can read, so the user must start without any.
        const auto count =
            await((*a)->from(u"notes"_s)
                      .select(u"id"_s, {.count = halvio::supabase::Count::Exact, .head = true})
                      .execute());
        QVERIFY(count.ok());
        // A missing count becomes -1 and fails, instead of being taken for a number of notes.
        QCOMPARE(count.value->count.value_or(-1), 300);
        QVERIFY(a->settle());
    }
};

HALVIO_REGISTER_TEST(NotesPoliciesTest)
#include "notes_policies_test.moc"
