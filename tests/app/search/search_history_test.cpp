// The search history: one list per user on one device, a repeated search moved to the top,
// 200 kept of 201, and stored values that are no list or hold malformed entries.
#include "app/search/search_history_service.h"
#include "platform/store/box.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Box;
using halvio::SearchHistoryEntry;
using halvio::SearchHistoryService;

namespace {

// A box of the test's own: tests never share stored lists.
Box& freshBox() {
    // The random part of the name gives each call its own store, so what an earlier test or run
    // left behind cannot be read here.
    return Box::open(u"search-history-"_s + QUuid::createUuid().toString(QUuid::Id128));
}

// Runs a coroutine to its end from an ordinary test slot. The wrapper awaits the task and sets
// `done`, while the wait below keeps the event loop turning so that the task can go on.
template <typename T> void run(QCoro::Task<T> task) {
    bool done = false;
    std::exception_ptr error;
    auto wrap = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            // The exception is carried out of the coroutine and thrown again in the test's own
            // call, where it fails the test instead of staying in the wrapper's task.
            error = std::current_exception();
        }
        done = true;
    };
    // The captures live in the lambda object and not in the coroutine's frame, so `wrap` has to be
    // a named local that is still there while the coroutine runs.
    auto t = wrap();
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    if (error)
        std::rethrow_exception(error);
}

QStringList idsOf(const QList<SearchHistoryEntry>& list) {
    QStringList ids;
    for (const auto& e : list)
        ids << e.id;
    return ids;
}

} // namespace

class SearchHistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accountsKeepTheirOwnLists() {
        Box& box = freshBox();
        // The service asks for the user through a lambda holding this variable by reference, so
        // assigning to it switches accounts without a new service.
        QString user = u"a"_s;
        SearchHistoryService history({&box, [&user] { return user; }});
        run(history.addQuery(u"Travel"_s));
        run(history.addQuery(u"  travel "_s));
        // Both spellings share the id "query:travel", cut and in lower case, so the second
        // replaces the first and brings its own title.
        QCOMPARE(history.load().size(), 1);
        QCOMPARE(history.load().first().title, u"travel"_s);
        QCOMPARE(history.load().first().id, u"query:travel"_s);
        run(history.addQuery(u"   "_s));
        QCOMPARE(history.load().size(), 1);
        user = u"b"_s;
        QVERIFY(history.load().isEmpty());
        run(history.addQuery(u"بحر"_s));
        // With no user nothing is read, but the list of `b` stays in the box, as the next lines
        // show.
        user.clear();
        QVERIFY(history.load().isEmpty());
        QVERIFY(box.get(u"search_history_v1:b"_s).isArray());
        user = u"a"_s;
        QCOMPARE(idsOf(history.load()), QStringList{u"query:travel"_s});
        run(history.clearAll());
        QVERIFY(history.load().isEmpty());
        // Clearing leaves an empty array under the key; the key is not removed.
        QVERIFY(box.get(u"search_history_v1:a"_s).isArray());
    }

    void twoHundredKept() {
        Box& box = freshBox();
        SearchHistoryService history({&box, [] { return u"u"_s; }});
        // Ids run from user:0 to user:200 with times 1000 to 1200. That is one more than is kept,
        // so the oldest, user:0, falls out.
        for (int i = 0; i < 201; ++i) {
            SearchHistoryEntry e{
                u"user:"_s + QString::number(i), u"user"_s, u"t"_s, {}, {}, 1000 + i};
            run(history.add(e));
        }
        const auto list = history.load();
        QCOMPARE(list.size(), SearchHistoryService::kMaxEntries);
        QCOMPARE(list.first().id, u"user:200"_s);
        QVERIFY(!idsOf(list).contains(u"user:0"_s));
        // A re-opened hit moves to the top without growing the list.
        run(history.add({u"user:5"_s, u"user"_s, u"again"_s, {}, u"5"_s, 5000}));
        QCOMPARE(history.load().size(), SearchHistoryService::kMaxEntries);
        // The new title shows that the later entry replaced the stored one and did not just move
        // it up.
        QCOMPARE(history.load().first().title, u"again"_s);
        run(history.removeById(u"user:5"_s));
        QVERIFY(!idsOf(history.load()).contains(u"user:5"_s));
    }

    void malformedStoresReadEmpty_data() {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("a map") << QJsonValue(QJsonObject{{u"id"_s, u"x"_s}}) << QStringList();
        QTest::newRow("a text") << QJsonValue(u"[]"_s) << QStringList();
        // A valid entry in loose form: the time is a text holding digits, and the blank ref_id
        // must read as none.
        const QJsonObject good{{u"id"_s, u"query:a"_s},
                               {u"type"_s, u"query"_s},
                               {u"title"_s, u"a"_s},
                               {u"created_at_ms"_s, u"5"_s},
                               {u"ref_id"_s, u"  "_s}};
        QJsonObject now = good;
        now[u"id"_s] = u"query:b"_s;
        // Letters give no time, so the entry counts as made now and sorts ahead of the entry with
        // time 5.
        now[u"created_at_ms"_s] = u"abc"_s;
        // Left out are the number, the entry with an empty id and the one whose title is only
        // blanks. The two others stay, newest first.
        QTest::newRow("bad entries skipped, letters read as now")
            << QJsonValue(QJsonArray{
                   good, 7, QJsonObject{{u"id"_s, u""_s}},
                   QJsonObject{{u"id"_s, u"x"_s}, {u"type"_s, u"q"_s}, {u"title"_s, u"   "_s}},
                   now})
            << QStringList{u"query:b"_s, u"query:a"_s};
    }
    void malformedStoresReadEmpty() {
        QFETCH(QJsonValue, stored);
        Box& box = freshBox();
        // Written straight into the box under the service's own key, past add(), which would not
        // store such values.
        QVERIFY(box.put(SearchHistoryService::keyFor(u"m"_s), stored));
        SearchHistoryService history({&box, [] { return u"m"_s; }});
        const auto list = history.load();
        QTEST(idsOf(list), "ids");
        for (const auto& e : list)
            QVERIFY(!e.refId);
    }
};

// No widgets are used here, so a QCoreApplication is enough; it supplies the event loop that run()
// waits on.
QTEST_GUILESS_MAIN(SearchHistoryTest)
#include "search_history_test.moc"
