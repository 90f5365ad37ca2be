/*
 * Checks a rule for overlapping reads: an answer is shown unless a newer read's answer was shown
 * before it. The view draws a ticket before each co_await, then asks show() when an answer comes
 * and isNewest() when a failure does. The tests start the reads first, settle their OneShots in a
 * chosen order, and compare the recorded lists once the wrapped reads are done.
 */
#include "platform/async/newest_shown.h"
#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"
#include "tests/support/test_registry.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace halvio;
using namespace Qt::StringLiterals;

namespace {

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
            // The null test comes first because `shown` is gone with the view. show() also records
            // the answer as shown, so it is called just once, with the text in hand.
            if (!self || !ticket.show())
                co_return;
            shown.append(text);
        } catch (const std::exception& e) {
            if (self && ticket.isNewest())
                failures.append(QString::fromUtf8(e.what()));
        }
    }

private:
    NewestShown m_reads;
};

} // namespace

class NewestShownTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Three reads out at once, answering in each order: every answer that comes before a newer
    // one's is shown, and the list ends with the newest.
    void firstAnswerShowsNewestStays_data() {
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("in order") << QList<int>{0, 1, 2} << QStringList{u"0"_s, u"1"_s, u"2"_s};
        QTest::newRow("newest first") << QList<int>{2, 1, 0} << QStringList{u"2"_s};
        QTest::newRow("oldest, newest, middle")
            << QList<int>{0, 2, 1} << QStringList{u"0"_s, u"2"_s};
        // 0 is the only answer dropped: it comes after 1, which is newer, while 2 is newer than
        // both.
        QTest::newRow("middle, oldest, newest")
            << QList<int>{1, 0, 2} << QStringList{u"1"_s, u"2"_s};
    }
    void firstAnswerShowsNewestStays() {
        QFETCH(QList<int>, order);
        QFETCH(QStringList, shown);
        ReadAgainView view;
        QList<OneShot<QString>> answers(3);
        QList<OneShot<void>> reads;
        for (OneShot<QString>& answer : answers)
            reads.append(oneShotFrom(view.read(answer)));
        // The index is also the age of the read, since the loop above drew the tickets in list
        // order.
        for (int i : order)
            answers[i].resolve(QString::number(i));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(reads.begin(), reads.end(), [](auto& r) { return r.isDone(); });
            },
            2000));
        QCOMPARE(view.shown, shown);
    }

    // A failure is news only from the newest read; a ticket outliving its owner shows nothing.
    void failuresAndLeftovers() {
        ReadAgainView view;
        OneShot<QString> older, newer;
        auto a = oneShotFrom(view.read(older));
        auto b = oneShotFrom(view.read(newer));
        // This failure reaches the catch block too, but the second read has already begun, so only
        // the newer message is recorded.
        older.fail(std::runtime_error("older failed"));
        newer.fail(std::runtime_error("newer failed"));
        QVERIFY(QTest::qWaitFor([&] { return a.isDone() && b.isDone(); }, 2000));
        QCOMPARE(view.failures, QStringList{u"newer failed"_s});

        auto owner = std::make_unique<NewestShown>();
        auto ticket = owner->next();
        QVERIFY(ticket.mayShow() && ticket.isNewest());
        owner.reset();
        QVERIFY(!ticket.mayShow());
        QVERIFY(!ticket.show());
        QVERIFY(!NewestShown::Ticket().show());
    }
};

HALVIO_REGISTER_TEST(NewestShownTest)

#include "newest_shown_test.moc"
