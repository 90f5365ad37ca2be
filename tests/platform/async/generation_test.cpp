/*
 * Checks that overlapping loads show the right answers, by way of tickets drawn from a Generation
 * before each co_await and asked again after it. Two small views model two policies: one accepts
 * an answer only while its ticket is current, the other accepts any answer that no newer one has
 * preceded. The tests start the loads first, settle their OneShots in a chosen order, and let the
 * event loop run until the wrapped coroutines are done before they compare what was shown.
 */
#include "platform/async/generation.h"
#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace halvio;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A screen that shows the answer of its latest load only.
class LatestOnlyView : public QObject {
public:
    QStringList shown;

    QCoro::Task<> load(OneShot<QString> answer) {
        // The frame can outlive the view, so after the wait `this` may dangle. The QPointer lives
        // in the frame and turns null when the view is destroyed.
        QPointer self{this};
        // Drawn before the wait, so tickets follow the order in which loads began and not the
        // order in which answers arrive.
        const auto ticket = m_loads.next();
        const QString text = co_await answer;
        if (!self || !ticket.isCurrent())
            co_return;
        shown.append(text);
    }

private:
    Generation m_loads;
};

// A list read again while earlier reads are still out.
class ReadAgainView : public QObject {
public:
    QStringList shown;
    QStringList failures;

    QCoro::Task<> read(OneShot<QString> answer) {
        QPointer self{this};
        auto ticket = m_reads.next();
        try {
            const QString text = co_await answer;
            // show() asks and records in one step: with answers 0, 2, 1 it accepts 2 and from then
            // on refuses 1. A read that fails throws before this line, so it never counts as
            // shown.
            if (!self || !ticket.show())
                co_return;
            shown.append(text);
        } catch (const std::exception& e) {
            // Asks isCurrent() and not show(): an older read's failure is dropped as soon as a
            // newer read has begun, even if nothing is shown yet.
            if (self && ticket.isCurrent())
                failures.append(QString::fromUtf8(e.what()));
        }
    }

private:
    Generation m_reads;
};

} // namespace

class GenerationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyTheLatestTicketIsCurrent() {
        Generation generation;
        const auto first = generation.next();
        QVERIFY(first.isCurrent());
        const auto second = generation.next();
        QVERIFY(!first.isCurrent());
        QVERIFY(second.isCurrent());
        QVERIFY(generation.current().isCurrent());
        generation.invalidate();
        QVERIFY(!second.isCurrent());
        QVERIFY(!Generation::Ticket().isCurrent());
    }

    void ticketOutlivingItsGenerationIsStale() {
        auto generation = std::make_unique<Generation>();
        const auto ticket = generation->next();
        generation.reset();
        QVERIFY(!ticket.isCurrent());
        // A new generation at the same address does not revive it.
        auto other = std::make_unique<Generation>();
        // Both generations have now handed out one ticket, so a check that compared counts alone
        // would take the old ticket for a current one.
        other->next();
        QVERIFY(!ticket.isCurrent());
    }

    void answersOutOfOrderShowTheLatest_data() {
        QTest::addColumn<bool>("olderAnswersLast");
        QTest::newRow("older answer arrives first") << false;
        QTest::newRow("older answer arrives last") << true;
    }

    void answersOutOfOrderShowTheLatest() {
        QFETCH(bool, olderAnswersLast);
        LatestOnlyView view;
        OneShot<QString> older, newer;
        // Both loads draw their tickets here, before any answer. That makes the first stale
        // already, so "old" is not shown even in the row where it arrives first.
        auto a = oneShotFrom(view.load(older));
        auto b = oneShotFrom(view.load(newer));
        if (olderAnswersLast) {
            newer.resolve(QStringLiteral("new"));
            older.resolve(QStringLiteral("old"));
        } else {
            older.resolve(QStringLiteral("old"));
            newer.resolve(QStringLiteral("new"));
        }
        QVERIFY(QTest::qWaitFor([&] { return a.isDone() && b.isDone(); }, 2000));
        QCOMPARE(view.shown, QStringList{QStringLiteral("new")});
    }

    void viewDestroyedDuringTheLoadIsLeftAlone() {
        auto view = std::make_unique<LatestOnlyView>();
        OneShot<QString> answer;
        auto load = oneShotFrom(view->load(answer));
        // The load is suspended at its co_await here. The answer below still resumes it, and the
        // null QPointer ends it before it touches `shown`.
        view.reset();
        answer.resolve(QStringLiteral("late"));
        QVERIFY(QTest::qWaitFor([&] { return load.isDone(); }, 2000));
        QVERIFY(!load.hasError());
    }

    // Three reads out at once, answering in each order: every answer that comes before a newer
    // one's is shown, and the list ends with the newest.
    void firstAnswerShowsNewestStays_data() {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("in order") << QList<int>{0, 1, 2} << QStringList{u"0"_s, u"1"_s, u"2"_s};
        QTest::newRow("newest first") << QList<int>{2, 1, 0} << QStringList{u"2"_s};
        QTest::newRow("oldest, newest, middle")
            << QList<int>{0, 2, 1} << QStringList{u"0"_s, u"2"_s};
        // 1 is shown although 2 is still out, 0 is then older than what is shown and is dropped,
        // and 2 is newer and is appended.
        QTest::newRow("middle, oldest, newest")
            << QList<int>{1, 0, 2} << QStringList{u"1"_s, u"2"_s};
    }
    void firstAnswerShowsNewestStays() {
        QFETCH(QList<int>, order);
        QFETCH(QStringList, shown);
        ReadAgainView view;
        QList<OneShot<QString>> answers(3);
        QList<OneShot<void>> reads;
        // Reads start in list order, so answers[i] belongs to the i-th ticket and a higher number
        // means a newer read.
        for (OneShot<QString>& answer : answers)
            reads.append(oneShotFrom(view.read(answer)));
        // All answers are settled before the event loop turns, so the expected lists also rest on
        // waiters resuming in the order of the resolve() calls.
        for (int i : order)
            answers[i].resolve(QString::number(i));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(reads.begin(), reads.end(), [](auto& r) { return r.isDone(); });
            },
            2000));
        QCOMPARE(view.shown, shown);
    }

    // A failure is news only from the newest read; a ticket outliving its owner shows nothing,
    // nor one taken before a reset.
    void failuresAndLeftovers() {
        ReadAgainView view;
        OneShot<QString> older, newer;
        auto a = oneShotFrom(view.read(older));
        auto b = oneShotFrom(view.read(newer));
        older.fail(std::runtime_error("older failed"));
        newer.fail(std::runtime_error("newer failed"));
        QVERIFY(QTest::qWaitFor([&] { return a.isDone() && b.isDone(); }, 2000));
        QCOMPARE(view.failures, QStringList{u"newer failed"_s});

        auto owner = std::make_unique<Generation>();
        auto ticket = owner->next();
        QVERIFY(ticket.mayShow() && ticket.isCurrent());
        owner.reset();
        QVERIFY(!ticket.mayShow());
        QVERIFY(!ticket.show());
        QVERIFY(!Generation::Ticket().show());
        // Invalidating makes earlier tickets stale without ending the generation: the next ticket
        // drawn may show again.
        Generation reset;
        const auto before = reset.next();
        reset.invalidate();
        QVERIFY(!before.show());
        QVERIFY(reset.next().show());
    }
};

HALVIO_REGISTER_TEST(GenerationTest)

#include "generation_test.moc"
