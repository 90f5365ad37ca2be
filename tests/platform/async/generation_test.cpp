#include "platform/async/generation.h"
#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace halvio;
using namespace std::chrono_literals;

namespace {

// A screen that shows the answer of its latest load only.
class LatestOnlyView : public QObject {
public:
    QStringList shown;

    QCoro::Task<> load(OneShot<QString> answer) {
        QPointer self{this};
        const auto ticket = m_loads.next();
        const QString text = co_await answer;
        if (!self || !ticket.isCurrent())
            co_return;
        shown.append(text);
    }

private:
    Generation m_loads;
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
        view.reset();
        answer.resolve(QStringLiteral("late"));
        QVERIFY(QTest::qWaitFor([&] { return load.isDone(); }, 2000));
        QVERIFY(!load.hasError());
    }
};

HALVIO_REGISTER_TEST(GenerationTest)

#include "generation_test.moc"
