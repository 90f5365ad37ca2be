// PgConnection's pipeline against a cluster of the test's own: statements are prepared once
// and reused, the cache stays within its size, a prepared statement that went stale is run
// again instead of failing the request, and lists sent together stay transactions of their own
// (reads sharing one still each see only their own settings).
#include "backend/server/pg_connection.h"
#include "backend/server/pg_result.h"
#include "backend/server/postgres_cluster.h"
#include "backend/server/worker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace halvio::backend;
using namespace Qt::StringLiterals;

// One cluster is started for the whole class, and the tests open their own sessions on it.
// Prepared statements and settings therefore end with a test, but tables stay, which is why each
// test uses table names of its own. Most tests send lists through pipeline() or pipelineEach() and
// use plain exec() for setup and for looking at the server from the same session; the last one
// drives a Worker instead.
class PgConnectionTest : public QObject {
    Q_OBJECT

private:
    // Declared before the cluster because members are destroyed in reverse order: the cluster
    // object goes first, then the directory it was given.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PostgresCluster> m_cluster;
    QByteArray m_info;

    // Prepared statements the server holds for `c`'s session, asked without preparing.
    static int preparedOnServer(PgConnection& c) {
        const PgResult r = c.exec("select count(*) from pg_prepared_statements");
        // A failed query gives -1, which can never equal a real count of statements.
        return r.ok() ? r.value(0, 0).toInt() : -1;
    }
    // Uses a connection that lives just for this call, so setup leaves nothing in the session
    // under test. The server's message is logged because the caller's QVERIFY would show no more
    // than false.
    bool execAlone(const QByteArray& sql) const {
        PgConnection c(m_info);
        const PgResult r = c.exec(sql);
        if (!r.ok())
            qWarning() << r.message();
        return r.ok();
    }
    // Reduces a round to its one value. Any other number of results, or an error, becomes
    // "failed", which none of the expected numbers can match.
    static QByteArray single(const std::vector<PgResult>& rs) {
        return rs.size() == 1 && rs.front().ok() ? rs.front().value(0, 0) : QByteArray("failed");
    }

private Q_SLOTS:
    void initTestCase() {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/halvio-pgconn-XXXXXX"_s);
        QVERIFY(m_dir->isValid());
        m_cluster = std::make_unique<PostgresCluster>(m_dir->path());
        QString error;
        QVERIFY2(m_cluster->start(&error), qPrintable(error));
        m_info = m_cluster->connInfo(u"postgres"_s, u"postgres"_s);
    }
    // Qt Test calls this even when initTestCase() failed, and the cluster pointer is still null if
    // the temporary directory was not valid.
    void cleanupTestCase() {
        if (m_cluster)
            m_cluster->stop();
    }

    void repeatedStatementIsPreparedOnce() {
        PgConnection c(m_info);
        // The number is a parameter, so the text stays the same from run to run. Written into the
        // text, each number would make a new statement.
        const QByteArray sql = "select $1::int * 2";
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(single(c.pipeline({{sql, {QByteArray::number(i)}}})),
                     QByteArray::number(2 * i));
        // The same statement twice in one round is prepared once too.
        const auto both = c.pipeline({{sql, {QByteArray("7")}}, {sql, {QByteArray("8")}}});
        QCOMPARE(both.size(), size_t(2));
        QCOMPARE(both.at(0).value(0, 0), QByteArray("14"));
        QCOMPARE(both.at(1).value(0, 0), QByteArray("16"));
        // Seven runs leave one entry, both in the connection's own count and on the server. The
        // two are compared separately because they could drift apart.
        QCOMPARE(c.preparedCount(), 1);
        QCOMPARE(preparedOnServer(c), 1);
    }

    void cacheStaysWithinItsSize() {
        PgConnection c(m_info);
        c.setStatementCacheSize(4);
        for (int i = 0; i < 10; ++i) {
            // The loop number is part of the text, so these are ten different statements for four
            // places. For i = 3 the text is "select 3 + $1::int", and with 1 it answers 4.
            const QByteArray sql = "select " + QByteArray::number(i) + " + $1::int";
            QCOMPARE(single(c.pipeline({{sql, {QByteArray("1")}}})), QByteArray::number(i + 1));
            QVERIFY(c.preparedCount() <= 4);
            // An evicted statement must be dropped on the server as well. If it were just
            // forgotten locally, this count would climb to ten while the other stayed at four.
            QVERIFY(preparedOnServer(c) <= 4);
        }
        // Off: nothing is prepared, and what was is given back.
        c.setStatementCacheSize(0);
        // Checked before another pipeline runs, so the statements were released by the size change
        // and not by later traffic.
        QCOMPARE(preparedOnServer(c), 0);
        QCOMPARE(single(c.pipeline({{"select 41 + $1::int", {QByteArray("1")}}})),
                 QByteArray("42"));
        QCOMPARE(preparedOnServer(c), 0);
    }

    void staleStatementRunsAgain_data() {
        QTest::addColumn<QByteArray>("change"); // run behind the cache's back
        // The row's cells joined by commas: "1,5" is the inserted 1 followed by the new column's
        // default of 5.
        QTest::addColumn<QByteArray>("expected");
        // The result's shape changes with the table: PostgreSQL refuses the cached plan.
        QTest::newRow("table changed")
            << QByteArray("alter table %1 add column b int default 5") << QByteArray("1,5");
        // This empties the server's side while the connection still believes its statement is
        // prepared, so the next run names one that no longer exists.
        QTest::newRow("statements deallocated") << QByteArray("deallocate all") << QByteArray("1");
    }
    void staleStatementRunsAgain() {
        QFETCH(QByteArray, change);
        QFETCH(QByteArray, expected);
        PgConnection c(m_info);
        // The tag gives each data row its own table, for instance stale_table_changed; spaces are
        // replaced because they would break the unquoted name.
        const QByteArray table = "stale_" + QByteArray(QTest::currentDataTag()).replace(' ', '_');
        QVERIFY(c.exec("create table " + table + " (a int)").ok());
        QVERIFY(c.exec("insert into " + table + " values (1)").ok());
        // The star matters: its columns follow the table, so adding one changes the result type.
        // With a fixed column list PostgreSQL could simply plan the statement again.
        const QByteArray sql = "select * from " + table + " where a = $1::int";
        // Anything but one good result with one row gives an empty string, which matches neither
        // expected value.
        auto row = [](const std::vector<PgResult>& rs) {
            QByteArrayList cells;
            if (rs.size() == 1 && rs.front().ok() && rs.front().rows() == 1)
                for (int i = 0; i < rs.front().columns(); ++i)
                    cells << rs.front().value(0, i);
            return cells.join(',');
        };
        // This first run puts the statement in the cache; without it nothing would be stale
        // afterwards.
        QCOMPARE(row(c.pipeline({{sql, {QByteArray("1")}}})), QByteArray("1"));
        // Sent with exec() on the same connection, since prepared statements belong to a session
        // and "deallocate all" elsewhere would not touch this one. The copy is needed because
        // replace() edits in place.
        QVERIFY(c.exec(QByteArray(change).replace("%1", table)).ok());
        QCOMPARE(row(c.pipeline({{sql, {QByteArray("1")}}})), expected);
    }

    void failuresEndTheList_data() {
        QTest::addColumn<QByteArrayList>("statements");
        // With a failure in second place there are two results, the good one and the error; the
        // third statement gets none.
        QTest::addColumn<int>("results"); // including the failure
        QTest::addColumn<QByteArray>("state");
        // 42601 is a syntax error, 22012 a division by zero and 42P01 an unknown table. The first
        // and last are rejected while being parsed, the division only after parsing succeeded.
        QTest::newRow("a statement that does not parse")
            << QByteArrayList{"select 1", "selec 2", "select 3"} << 2 << QByteArray("42601");
        QTest::newRow("a statement that fails when run")
            << QByteArrayList{"select 1", "select 1 / 0", "select 3"} << 2 << QByteArray("22012");
        QTest::newRow("the first") << QByteArrayList{"select * from no_such_table", "select 2"} << 1
                                   << QByteArray("42P01");
    }
    void failuresEndTheList() {
        QFETCH(QByteArrayList, statements);
        QFETCH(int, results);
        QFETCH(QByteArray, state);
        PgConnection c(m_info);
        std::vector<PgStatement> list;
        for (const QByteArray& s : std::as_const(statements))
            list.push_back({s, {}});
        // The second round sends the same list to a connection that has already failed once, so it
        // meets whatever the first round left in the cache.
        for (int round = 0; round < 2; ++round) {
            const auto rs = c.pipeline(list);
            QCOMPARE(int(rs.size()), results);
            QCOMPARE(rs.back().sqlState(), state);
            // Writing i + 1 on the left stops before the last result, which is the failure, and
            // avoids subtracting from an unsigned size. For "the first" the loop does not run.
            for (size_t i = 0; i + 1 < rs.size(); ++i)
                QVERIFY(rs.at(i).ok());
        }
        // What was prepared before the failure serves the next round; the connection is whole.
        QCOMPARE(single(c.pipeline({{"select 1", {}}})), QByteArray("1"));
        // A statement that did not parse must not be counted as prepared, and one that was
        // prepared must not be lost from the count.
        QCOMPARE(preparedOnServer(c), c.preparedCount());
    }

    void explicitTransactionStaysOpen() {
        // A round that begins a transaction leaves it open for the caller to end.
        PgConnection c(m_info);
        QVERIFY(c.exec("create table kept_open (a int)").ok());
        for (int round = 0; round < 2; ++round) {
            const auto rs = c.pipeline(
                {{"begin", {}}, {"insert into kept_open values ($1::int)", {QByteArray("1")}}});
            QCOMPARE(rs.size(), size_t(2));
            // In a transaction and not failed: had the pipeline added a commit of its own, the
            // status would be idle here.
            QCOMPARE(PQtransactionStatus(c.raw()), PQTRANS_INTRANS);
            QVERIFY(c.exec("rollback").ok());
        }
        // Both rounds inserted a row and rolled it back, so any row left would mean that something
        // was committed early.
        QCOMPARE(c.exec("select count(*) from kept_open").value(0, 0), QByteArray("0"));
    }

    void segmentsFailAlone_data() {
        QTest::addColumn<int>("cacheSize");
        QTest::newRow("prepared") << PgConnection::kDefaultStatementCacheSize;
        // Size 0 takes the path without prepared statements, which must give the same answers.
        QTest::newRow("unprepared") << 0;
    }
    void segmentsFailAlone() {
        // Lists sent together are transactions of their own: a failure rolls back its own list
        // only, and the lists after it still run, including statements first met in it.
        QFETCH(int, cacheSize);
        PgConnection c(m_info);
        c.setStatementCacheSize(cacheSize);
        const QByteArray table = "segments_" + QByteArray(QTest::currentDataTag());
        QVERIFY(c.exec("create table " + table + " (a int)").ok());
        // Returning the value lets the test check the insert's own answer.
        const QByteArray insert = "insert into " + table + " values ($1::int) returning a";
        // Gives a row only if the table has one. In the third list that row is the 1 committed by
        // the first list, so the answer also shows that the earlier list took effect.
        const QByteArray triple = "select $1::int * 3 from " + table + " limit 1";
        for (int round = 0; round < 2; ++round) {
            QVERIFY(c.exec("truncate " + table).ok());
            // The second list inserts 2, fails on the division and never reaches the triple, which
            // is therefore met there first but run in the third list.
            const auto rs = c.pipelineEach({
                {{insert, {QByteArray("1")}}},
                {{insert, {QByteArray("2")}}, {"select 1 / 0", {}}, {triple, {QByteArray("5")}}},
                {{triple, {QByteArray("7")}}, {insert, {QByteArray("3")}}},
                {},
            });
            QCOMPARE(rs.size(), size_t(4));
            QCOMPARE(rs[0].size(), size_t(1));
            QCOMPARE(rs[0][0].value(0, 0), QByteArray("1"));
            QCOMPARE(rs[1].size(), size_t(2));
            QCOMPARE(rs[1][1].sqlState(), QByteArray("22012"));
            QCOMPARE(rs[2].size(), size_t(2));
            // 7 times 3; the 5 belonged to the list that had already failed.
            QCOMPARE(rs[2][0].value(0, 0), QByteArray("21"));
            QCOMPARE(rs[2][1].value(0, 0), QByteArray("3"));
            QCOMPARE(rs[3].size(), size_t(1)); // an empty list answers with an error
            QVERIFY(!rs[3][0].ok());
            // The 2 is missing because its list was rolled back, while the lists before and after
            // it were kept.
            QCOMPARE(c.exec("select string_agg(a::text, ',' order by a) from " + table).value(0, 0),
                     QByteArray("1,3"));
            QCOMPARE(PQtransactionStatus(c.raw()), PQTRANS_IDLE);
            // The division is among the prepared statements, because it parses and fails only
            // later.
            QCOMPARE(preparedOnServer(c), c.preparedCount());
        }
        // The three statements, and the begin and commit around each list.
        QCOMPARE(c.preparedCount(), cacheSize > 0 ? 5 : 0);
    }

    void listsKeepTheirSettingsAndCommits() {
        // Lists that go to the database together still end each on its own: a setting made
        // local to one list is gone in the next, and a list whose commit fails (a deferred
        // constraint) reports it while the lists after it commit.
        PgConnection c(m_info);
        QVERIFY(
            c.exec("create table deferred_keys (a int unique deferrable initially deferred)").ok());
        // The unique check is deferred, so inserting 1 twice succeeds at first and the duplicate
        // surfaces at the commit, as 23505.
        const QByteArray insert = "insert into deferred_keys values ($1::int)";
        // The second argument makes an unknown setting read as null instead of raising an error.
        const QByteArray setting = "select current_setting('request.list', true)";
        for (int round = 0; round < 2; ++round) {
            QVERIFY(c.exec("truncate deferred_keys").ok());
            const auto rs = c.pipelineEach({
                {{"select set_config('request.list', 'first', true)", {}}, {setting, {}}},
                {{setting, {}}},
                {{insert, {QByteArray("1")}}, {insert, {QByteArray("1")}}},
                {{insert, {QByteArray("2")}}, {setting, {}}},
            });
            QCOMPARE(rs.size(), size_t(4));
            QCOMPARE(rs[0].size(), size_t(2));
            QCOMPARE(rs[0][1].value(0, 0), QByteArray("first"));
            QCOMPARE(rs[1].size(), size_t(1));
            QVERIFY(rs[1][0].ok());
            // Null for a setting never made and an empty string for a local one that has ended
            // both count as empty here.
            QVERIFY(rs[1][0].value(0, 0).isEmpty());
            QVERIFY(!rs[2].empty());
            // The commit error is the last result of its list; how many results come before it is
            // left open.
            QCOMPARE(rs[2].back().sqlState(), QByteArray("23505"));
            QCOMPARE(rs[3].size(), size_t(2));
            QVERIFY(rs[3][1].ok());
            QVERIFY(rs[3][1].value(0, 0).isEmpty());
            // Both copies of 1 went with their failed commit, and the 2 from the list after it
            // stayed.
            QCOMPARE(
                c.exec("select string_agg(a::text, ',' order by a) from deferred_keys").value(0, 0),
                QByteArray("2"));
            QCOMPARE(PQtransactionStatus(c.raw()), PQTRANS_IDLE);
        }
    }

    void readsSharingARoundSeeOnlyTheirOwn() {
        // Reads sent together share the round's transaction: each still runs with its own
        // role, claims and request settings, sees no answer settings a read before it left,
        // cannot write, and a failing read costs only itself.
        QVERIFY(execAlone("create table shared_reads (a int)"));
        // The 1 makes the failing read divide by zero, and the final count is compared with these
        // two rows.
        QVERIFY(execAlone("insert into shared_reads values (1), (2)"));
        // Sets an answer status and headers local to the transaction. In a shared transaction they
        // would last into the next read unless they are cleared in between.
        QVERIFY(execAlone("create function shared_reads_answer() returns int language sql as $$ "
                          "select set_config('response.status', '201', true), "
                          "set_config('response.headers', '[{\"x-one\": \"1\"}]', true); "
                          "select 1 $$"));
        // The role cannot log in, so it is reached by switching role inside a session.
        QVERIFY(execAlone("create role shared_reader nologin"));
        QVERIFY(execAlone("grant select on shared_reads to shared_reader"));
        Worker w(0, nullptr, m_info, m_info);
        // Builds the claims by joining strings, so the user name must need no JSON escaping;
        // "first" gives {"sub": "first"}.
        const auto who = [](const QString& role, const QString& user) {
            RequestContext ctx = RequestContext::forRole(role);
            ctx.userId = user;
            ctx.claimsJson = "{\"sub\": \"" + user.toUtf8() + "\"}";
            return ctx;
        };
        const RequestContext first = who(u"postgres"_s, u"first"_s);
        const RequestContext second = who(u"shared_reader"_s, u"second"_s);
        // The path is repeated in a header, so a read can show that both came from the same
        // request.
        const auto settings = [](const QByteArray& path) {
            Worker::RequestSettings s;
            s.method = "GET";
            s.path = path;
            s.headers = "{\"x-path\": \"" + path + "\"}";
            s.cookies = "{}";
            s.searchPath = "public";
            return s;
        };
        // The run options keep the addresses of these settings, so they must outlive the rounds
        // below.
        const Worker::RequestSettings one = settings("/one"), two = settings("/two"),
                                      three = settings("/three");
        const PgStatement answer{"select current_setting('response.status', true), "
                                 "current_setting('response.headers', true)",
                                 {}};
        // Columns are role, user, path and header. Apart from the answer settings above, these are
        // read without the missing-is-fine flag, so an unset one fails the read.
        const PgStatement seen{"select current_user, current_setting('request.jwt.claim.sub'), "
                               "current_setting('request.path'), "
                               "current_setting('request.headers')::json->>'x-path'",
                               {}};
        // The last statement reads the answer settings back inside the same read. That shows they
        // were really set, so finding them empty in other reads means something.
        const std::vector<PgStatement> setsAnswer{
            {"select shared_reads_answer()", {}}, seen, answer};
        const std::vector<PgStatement> plain{seen, answer};
        const std::vector<PgStatement> writes{{"insert into shared_reads values (3)", {}}};
        const std::vector<PgStatement> fails{{"select 1 / (a - 1) from shared_reads", {}}};
        for (int round = 0; round < 2; ++round) {
            const Worker::RunOptions read1{.readOnly = true, .request = &one};
            const Worker::RunOptions read2{.readOnly = true, .request = &two};
            const Worker::RunOptions read3{.readOnly = true, .request = &three};
            // The order matters: the read that sets an answer comes first, and a good read follows
            // the refused write and the failed division. Roles alternate too, so one left over
            // would show.
            const auto rs = w.runEach({{&first, &setsAnswer, read1},
                                       {&second, &plain, read2},
                                       {&first, &writes, read3},
                                       {&second, &fails, read2},
                                       {&first, &plain, read3}});
            QCOMPARE(rs.size(), size_t(5));
            QCOMPARE(rs[0].size(), size_t(3));
            QCOMPARE(rs[0][1].value(0, 0), QByteArray("postgres"));
            QCOMPARE(rs[0][1].value(0, 3), QByteArray("/one"));
            QCOMPARE(rs[0][2].value(0, 0), QByteArray("201"));
            // These are the two plain reads, one right after the setter and one after both
            // failures; their second result holds the answer settings.
            for (const size_t i : {size_t(1), size_t(4)}) {
                QCOMPARE(rs[i].size(), size_t(2));
                QVERIFY2(rs[i][1].ok() && rs[i][1].value(0, 0).isEmpty() &&
                             rs[i][1].value(0, 1).isEmpty(),
                         rs[i][1].value(0, 0).constData());
            }
            QCOMPARE(rs[1][0].value(0, 0), QByteArray("shared_reader"));
            QCOMPARE(rs[1][0].value(0, 1), QByteArray("second"));
            QCOMPARE(rs[1][0].value(0, 2), QByteArray("/two"));
            QCOMPARE(rs[4][0].value(0, 0), QByteArray("postgres"));
            QCOMPARE(rs[4][0].value(0, 1), QByteArray("first"));
            QCOMPARE(rs[4][0].value(0, 3), QByteArray("/three"));
            QCOMPARE(rs[2].size(), size_t(1));
            // The write runs as postgres, which may write to the table, so the refusal comes from
            // the read-only transaction and not from missing rights.
            QCOMPARE(rs[2][0].sqlState(), QByteArray("25006")); // read-only transaction
            QCOMPARE(rs[3].size(), size_t(1));
            QCOMPARE(rs[3][0].sqlState(), QByteArray("22012"));
            QCOMPARE(PQtransactionStatus(w.db().raw()), PQTRANS_IDLE);
        }
        // Still the two original rows: the insert of 3 left nothing behind in either round.
        QCOMPARE(w.db().exec("select count(*) from shared_reads").value(0, 0), QByteArray("2"));
    }
};

QTEST_GUILESS_MAIN(PgConnectionTest)
#include "pg_connection_test.moc"
