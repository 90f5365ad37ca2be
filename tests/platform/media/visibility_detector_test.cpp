#include "platform/media/visibility_detector.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using halvio::media::VisibilityDetector;
using halvio::test::waitFor;

namespace {

// Timer events delivered anywhere in the program while it counts.
class TimerCounter : public QObject {
public:
    TimerCounter() { qApp->installEventFilter(this); }
    ~TimerCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// A 200-high scroll area over a column whose 200 × 100 target sits 400 below the top.
struct Column {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QWidget* target = new QWidget;
    VisibilityDetector* detector = nullptr;

    Column() {
        auto* content = new QWidget;
        content->setFixedSize(300, 1000);
        target->setParent(content);
        target->setGeometry(0, 400, 200, 100);
        area->setWidget(content);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->resize(300, 200);
        detector = new VisibilityDetector(target);
    }
    void scrollTo(int y) { area->verticalScrollBar()->setValue(y); }
    bool shows(qreal fraction) const {
        return waitFor([&] { return qAbs(detector->visibleFraction() - fraction) < 0.01; }, 3000);
    }
};

} // namespace

class VisibilityDetectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Scrolling, hiding and showing the area are each reported, a hide before anything else.
    void followsScrollingAndHiding() {
        Column c;
        c.area->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.area.get()));
        QVERIFY(c.shows(0));
        c.scrollTo(350);
        QVERIFY(c.shows(1));
        c.scrollTo(450);
        QVERIFY(c.shows(0.5));
        c.area->hide();
        QCOMPARE(c.detector->visibleFraction(), 0); // at once
        c.area->show();
        QVERIFY(c.shows(0.5));
    }

    // Once measured, nothing wakes the program until something moves.
    void aSettledWidgetCostsNothing() {
        Column c;
        c.scrollTo(350);
        c.area->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.area.get()));
        QVERIFY(c.shows(1));
        QSignalSpy changes(c.detector, &VisibilityDetector::visibilityChanged);
        TimerCounter timers;
        QTest::qWait(700);
        QCOMPARE(timers.count, 0);
        QCOMPARE(changes.size(), 0);
    }

    // A widget moved into another scroll area follows its new ancestors, not the old ones.
    void followsANewParent() {
        Column first, second;
        first.area->show();
        second.area->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.area.get()));
        QWidget* moved = first.target;
        moved->setParent(second.area->widget());
        moved->setGeometry(0, 700, 200, 100);
        moved->show();
        QVERIFY(first.shows(0));
        second.scrollTo(650);
        QVERIFY(first.shows(1));
        first.scrollTo(0);
        QTest::qWait(50);
        QCOMPARE(first.detector->visibleFraction(), 1);
        second.scrollTo(750);
        QVERIFY(first.shows(0.5));
    }
};

QTEST_MAIN(VisibilityDetectorTest)

#include "visibility_detector_test.moc"
