/*
 * Swipes over a three-tab page and checks which tab is current afterwards. One test feeds sideways
 * distances straight into TabSwipe::step; the others send wheel events to widgets inside the
 * content, so they also cover how the swipe gets hold of those events. Both ways must take effect
 * synchronously, as the tab is compared right after them; the short waits only let newly added
 * widgets settle.
 */
#include "platform/ui/tab_swipe.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

using namespace halvio;
using namespace Qt::StringLiterals;

// A sideways swipe of a page's content moves its tab bar one tab, mirrored on a right-to-left
// page; the content's own scrolling keeps its events.
class TabSwipeTest : public QObject {
    Q_OBJECT

    struct Page {
        // Must stay the first member: the two below are built from window.get(). They are its
        // children, so it deletes them.
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        QTabBar* tabs = new QTabBar(window.get());
        QStackedWidget* content = new QStackedWidget(window.get());
        TabSwipe* swipe = nullptr;
        explicit Page(Qt::LayoutDirection direction) {
            window->setLayoutDirection(direction);
            auto* column = new QVBoxLayout(window.get());
            column->addWidget(tabs);
            column->addWidget(content);
            for (int i = 0; i < 3; ++i)
                tabs->addTab(QString::number(i));
            tabs->setCurrentIndex(1);
            swipe = TabSwipe::attach(content, tabs);
            window->resize(400, 300);
            window->show();
        }
    };

    // Sends delta as the angle delta with an empty pixel delta, aimed at the target's centre. The
    // default phase is that of a plain mouse wheel, without begin or end. sendEvent delivers
    // before it returns, so the event may live on the stack.
    static void wheel(QWidget* target, QPoint delta, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(target, &event);
    }

private Q_SLOTS:
    void stepsMoveOneTab_data() {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("tab");
        const int ltr = int(Qt::LeftToRight), rtl = int(Qt::RightToLeft);
        QTest::newRow("pulled left, left to right") << ltr << QList<int>{-60, -70} << 2;
        QTest::newRow("pulled right, left to right") << ltr << QList<int>{130} << 0;
        QTest::newRow("pulled left, right to left") << rtl << QList<int>{-130} << 0;
        QTest::newRow("pulled right, right to left") << rtl << QList<int>{130} << 2;
        // Opposite movements cancel: -60 + 50 - 60 = -70 is not enough, while -60 - 70 = -130 in
        // the first row is.
        QTest::newRow("too short") << ltr << QList<int>{-60, 50, -60} << 1;
        QTest::newRow("one swipe, one tab") << ltr << QList<int>{-130, -130, -130} << 2;
    }
    void stepsMoveOneTab() {
        QFETCH(int, direction);
        QFETCH(QList<int>, steps);
        QFETCH(int, tab);
        Page page{Qt::LayoutDirection(direction)};
        for (const int dx : steps)
            page.swipe->step(dx, Qt::LayoutDirection(direction));
        QCOMPARE(page.tabs->currentIndex(), tab);
    }

    // Wheel events of a child added after the swipe was attached: downwards scrolls are left
    // alone, a sideways one moves a tab, a new gesture moves the next, the last tab stays last.
    void wheelEventsOfTheContent() {
        Page page(Qt::LeftToRight);
        auto* label = new QLabel(u"page"_s);
        page.content->addWidget(label);
        // Lets posted layout work run, so that the label has its real size when wheel() aims at
        // its centre.
        QTest::qWait(1);
        wheel(label, QPoint(0, -240));
        QCOMPARE(page.tabs->currentIndex(), 1);
        wheel(label, QPoint(), Qt::ScrollBegin);
        wheel(label, QPoint(-80, 0), Qt::ScrollUpdate);
        QCOMPARE(page.tabs->currentIndex(), 1);
        // -80 - 80 = -160 crosses the distance that -80 alone did not; the +200 after it belongs
        // to the same gesture and must not move back.
        wheel(label, QPoint(-80, 0), Qt::ScrollUpdate);
        QCOMPARE(page.tabs->currentIndex(), 2);
        wheel(label, QPoint(200, 0), Qt::ScrollUpdate);
        wheel(label, QPoint(), Qt::ScrollEnd);
        QCOMPARE(page.tabs->currentIndex(), 2);
        wheel(label, QPoint(), Qt::ScrollBegin);
        wheel(label, QPoint(200, 0), Qt::ScrollUpdate);
        QCOMPARE(page.tabs->currentIndex(), 1);
    }

    // A row that scrolls sideways keeps the movement for itself.
    void aSidewaysScrollingRowKeepsIt() {
        Page page(Qt::LeftToRight);
        auto* row = new QScrollArea;
        auto* wide = new QLabel(QString(400, u'x'));
        row->setWidget(wide);
        page.content->addWidget(row);
        QTest::qWait(1);
        QVERIFY(row->horizontalScrollBar()->maximum() > 0);
        // Further than the -160 that moves a tab in the test above, so the tab stays only because
        // the row takes the movement.
        wheel(row->viewport(), QPoint(-240, 0));
        QCOMPARE(page.tabs->currentIndex(), 1);
    }
};

int runTabSwipeTest(int argc, char** argv) {
    TabSwipeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tab_swipe_test.moc"
