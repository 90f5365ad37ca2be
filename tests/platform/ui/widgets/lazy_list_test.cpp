/*
 * Checks a scrolling list that builds row widgets on demand from a count and a builder function.
 * Tests resize and show the list, set its delegate, then scroll it or report model changes and
 * compare row positions with the viewport. The model is always changed before the list is told,
 * because the builder looks rows up by index at the time it is called. The same list is tried with
 * vertical rows, horizontal rows, a grid and pages.
 */
#include "platform/ui/lazy_list.h"
#include "tests/support/stays_true.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace halvio;

namespace {

// Rows of known, varied heights (20..140) that carry their model key, so a test can follow a
// row as indexes shift.
struct Model {
    // Row order of the model. The builder and counter read it through this on each call, so a
    // Model has to stay in place and outlive the list's use of them; the tests declare it before
    // the list.
    QList<int> keys;
    // Counts builder calls, not distinct rows, so a row built again after it was dropped counts
    // twice.
    int builds = 0;

    // Key 0 gives 20, key 3 gives 20 + 111 = 131 and key 4 gives 20 + 148 % 121 = 47. As 37 and
    // 121 share no factor, 121 keys in a row take every height from 20 to 140 once.
    static int heightOf(int key) { return 20 + (key * 37) % 121; }

    LazyList::RowBuilder builder() {
        return [this](int index) {
            ++builds;
            auto* row = new QLabel(QString::number(keys[index]));
            row->setProperty("key", keys[index]);
            row->setFixedHeight(heightOf(keys[index]));
            return row;
        };
    }
    LazyList::RowCount counter() {
        return [this] { return int(keys.size()); };
    }
};

Model makeModel(int n) {
    Model m;
    for (int i = 0; i < n; ++i)
        m.keys.append(i);
    return m;
}

// A widget given up with deleteLater remains a child of the viewport until its delete event is
// delivered. Those events are sent first, so that only rows still in use are counted. Only labels
// directly under the viewport count, which fits builders that return a QLabel.
int liveRowWidgets(LazyList& list) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(list.viewport()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size());
}

} // namespace

class LazyListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void buildsOnlyNearViewport() {
        Model model = makeModel(2000);
        LazyList list;
        list.resize(400, 600);
        list.show();
        list.setEstimatedExtent(80);
        list.setDelegate(model.counter(), model.builder());

        const int view = list.viewport()->height();
        // The extra 140 is the tallest row, so a row that only partly reaches into the margin
        // passes. With a view 600 high at offset 0, no built row may start below 600 + 600 + 140 =
        // 1340.
        auto checkNear = [&] {
            const int live = liveRowWidgets(list);
            QVERIFY2(live > 0 && live < 60, qPrintable(QString::number(live)));
            for (int index : list.builtRows()) {
                const int start = list.rowOffset(index);
                QVERIFY(start + 140 >= list.scrollOffset() - 2 * 300 - 140);
                QVERIFY(start <= list.scrollOffset() + view + 2 * 300 + 140);
            }
        };
        checkNear();
        QCOMPARE(list.firstVisibleRow(), 0);

        // Scroll end to end in viewport-sized steps: never more than a screenful or so alive.
        int maxLive = 0;
        // The content extent is read again at every step, because measured heights replace the
        // estimate of 80 and move the end while the loop runs.
        while (list.scrollOffset() + view < list.contentExtent()) {
            list.setScrollOffset(list.scrollOffset() + view);
            maxLive = qMax(maxLive, liveRowWidgets(list));
        }
        QVERIFY2(maxLive < 60, qPrintable(QString::number(maxLive)));
        QCOMPARE(list.lastVisibleRow(), 1999);
        checkNear();

        // Every row is measured now: the content extent is the exact sum, and rows sit where
        // their measured predecessors end.
        int sum = 0;
        for (int key : model.keys)
            sum += Model::heightOf(key);
        QCOMPARE(list.contentExtent(), sum);
        QWidget* last = list.rowWidget(1999);
        QVERIFY(last);
        // QRect's bottom is top + height - 1, so a last row flush with the viewport's edge ends at
        // view - 1.
        QCOMPARE(last->geometry().bottom(), view - 1);
        // Each of the 2000 rows had to be built at least once to be measured, which leaves fewer
        // than 200 builds for rows made a second time.
        QVERIFY(model.builds < 2000 + 200);
    }

    void visibleRowStaysWhenRowsArriveAbove_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("count");
        // A positive count inserts rows at the index and a negative one removes them; every change
        // lies above or right at row 100, the row being followed.
        QTest::newRow("new rows at the top") << 0 << 25;
        QTest::newRow("just above the visible row") << 100 << 3;
        QTest::newRow("far above, taller than the screen") << 40 << 60;
        QTest::newRow("removed above") << 10 << -30;
    }

    void visibleRowStaysWhenRowsArriveAbove() {
        QFETCH(int, at);
        QFETCH(int, count);
        Model model = makeModel(500);
        LazyList list;
        list.resize(400, 600);
        list.show();
        list.setEstimatedExtent(50); // deliberately off: the true heights differ
        list.setDelegate(model.counter(), model.builder());
        list.scrollToRow(100);
        // With the row cut by the top edge, a list that merely lined up row 100 with the viewport
        // again would be 13 pixels off and fail.
        list.setScrollOffset(list.scrollOffset() + 13); // part-way into the row

        QWidget* anchor = list.rowWidget(100);
        QVERIFY(anchor);
        const int key = anchor->property("key").toInt();
        const int y = anchor->y();

        if (count > 0) {
            // Inserting at the same index reverses the new keys: three rows at 100 become 10002,
            // 10001, 10000. Their order does not matter, as keys from 10000 up cannot be mistaken
            // for the followed row's.
            for (int i = 0; i < count; ++i)
                model.keys.insert(at, 10000 + i);
            list.insertRows(at, count);
        } else {
            model.keys.remove(at, -count);
            list.removeRows(at, -count);
        }
        // The followed row's index shifts by count: 3 rows inserted at 100 move it to 103, 30
        // removed at 10 move it to 70.
        QWidget* same = list.rowWidget(100 + count);
        QVERIFY(same);
        QCOMPARE(same->property("key").toInt(), key);
        QCOMPARE(same->y(), y);

        // Scrolling up by a pixel builds and measures the new rows above: still no jump.
        list.setScrollOffset(list.scrollOffset() - 1);
        QCOMPARE(list.rowWidget(100 + count)->y(), y + 1);
    }

    void nearEndFiresOncePerPage() {
        Model model = makeModel(50);
        LazyList list;
        list.resize(400, 600);
        list.show();
        list.setNearEndThreshold(300);
        QSignalSpy nearEnd(&list, &LazyList::nearEnd);
        list.setDelegate(model.counter(), model.builder());
        // The list stands at its start, away from the end, so setting the delegate alone must not
        // ask for more.
        QVERIFY(halvio::test::staysTrue([&] { return nearEnd.count() == 0; },
                                        std::chrono::milliseconds(200)));

        // The full extent lies beyond the last reachable offset, so this asks for the very end.
        list.setScrollOffset(list.contentExtent());
        QTRY_COMPARE_WITH_TIMEOUT(nearEnd.count(), 1, 1000);
        // Ten pixels back is still within the threshold of 300, so the same end must not be
        // announced twice.
        list.setScrollOffset(list.scrollOffset() - 10);
        QVERIFY(halvio::test::staysTrue([&] { return nearEnd.count() == 1; },
                                        std::chrono::milliseconds(200)));

        // The next page arrives at the end; reaching the new end asks again.
        for (int i = 50; i < 100; ++i)
            model.keys.append(i);
        // Fifty rows of at least 20 pixels each put the new end 1000 pixels or more further down,
        // outside the threshold again.
        list.insertRows(50, 50);
        QVERIFY(halvio::test::staysTrue([&] { return nearEnd.count() == 1; },
                                        std::chrono::milliseconds(200)));
        list.setScrollOffset(list.contentExtent());
        QTRY_COMPARE_WITH_TIMEOUT(nearEnd.count(), 2, 1000);
    }

    void rowThatGrowsIsMeasuredAgain() {
        LazyList list;
        list.resize(300, 400);
        list.show();
        list.setDelegate([] { return 3; },
                         [](int index) {
                             auto* row = new QWidget;
                             auto* layout = new QVBoxLayout(row);
                             auto* label = new QLabel(QString::number(index));
                             label->setObjectName(QStringLiteral("label"));
                             label->setWordWrap(true);
                             layout->addWidget(label);
                             return row;
                         });
        QWidget* first = list.rowWidget(0);
        const int before = first->height();
        first->findChild<QLabel*>(QStringLiteral("label"))
            ->setText(QStringLiteral("سطر طويل ").repeated(40));
        // The wrapped label's new height reaches the row through layout events, so the test lets
        // the event loop run instead of checking at once.
        QTRY_VERIFY_WITH_TIMEOUT(first->height() > before * 3, 2000);
        // The row below has to move down by the same growth, leaving neither a gap nor an overlap.
        QCOMPARE(list.rowWidget(1)->y(), first->height());

        // A row whose content the model changed is built anew in the same place.
        QPointer<QWidget> old = list.rowWidget(1);
        list.rowsChanged(1);
        QWidget* rebuilt = list.rowWidget(1);
        QVERIFY(rebuilt && rebuilt != old.data());
        QCOMPARE(rebuilt->y(), first->height());
        // The replaced widget may live on until the event loop deletes it; the QPointer turns null
        // once it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 1000);
    }

    void horizontalStartsAtTheRightInRtl() {
        Model model = makeModel(100);
        LazyList list(LazyList::Mode::Horizontal);
        list.setLayoutDirection(Qt::RightToLeft);
        list.resize(500, 120);
        list.show();
        list.setDelegate(model.counter(), [](int) {
            auto* w = new QLabel;
            w->setFixedWidth(90);
            return w;
        });
        QWidget* first = list.rowWidget(0);
        QVERIFY(first);
        // In a viewport 500 wide, row 0 covers 410 to 499 and row 1 ends at 409. Scrolling by 90,
        // one row's width, then brings row 1's right edge to 499.
        QCOMPARE(first->geometry().right(), list.viewport()->width() - 1);
        QCOMPARE(list.rowWidget(1)->geometry().right(), first->geometry().left() - 1);
        // The builder fixes only the width; the list stretches the row over the viewport's height.
        QCOMPARE(first->height(), list.viewport()->height());
        QVERIFY(liveRowWidgets(list) < 20);
        list.setScrollOffset(90);
        QCOMPARE(list.rowWidget(1)->geometry().right(), list.viewport()->width() - 1);
    }

    void gridRowsHoldEqualCells() {
        LazyList list;
        list.setLayoutDirection(Qt::RightToLeft);
        // A vertical scroll bar would take width from the cells; without it three of them share
        // 300 pixels, about 100 each.
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.resize(300, 400);
        list.show();
        list.setGridDelegate(
            3, [] { return 10; },
            [](int cell) {
                auto* w = new QLabel(QString::number(cell));
                w->setObjectName(QStringLiteral("cell%1").arg(cell));
                w->setFixedHeight(90);
                return w;
            });
        // Ten cells in threes make three full rows and a fourth holding cell 9 alone, which must
        // keep a third of the width instead of filling its row.
        QCOMPARE(list.rowCount(), 4);
        QWidget* last = list.rowWidget(3);
        QVERIFY(last);
        auto* cell9 = last->findChild<QWidget*>(QStringLiteral("cell9"));
        QVERIFY(cell9);
        // Right to left: the first cell of a row sits at the right, all cells equally wide.
        QWidget* first = list.rowWidget(0);
        auto* cell0 = first->findChild<QWidget*>(QStringLiteral("cell0"));
        auto* cell2 = first->findChild<QWidget*>(QStringLiteral("cell2"));
        QVERIFY(cell0->x() > cell2->x());
        QVERIFY(qAbs(cell9->width() - cell0->width()) <= 1);
        QVERIFY(qAbs(cell0->width() - 100) <= 1);
    }

    void pageViewSnapsToPages() {
        LazyList list(LazyList::Mode::Pages);
        list.resize(360, 500);
        list.show();
        list.setDelegate([] { return 18; },
                         [](int index) { return new QLabel(QString::number(index)); });
        QSignalSpy changed(&list, &LazyList::currentPageChanged);
        QCOMPARE(list.currentPage(), 0);
        QCOMPARE(list.rowWidget(0)->geometry(), list.viewport()->rect());

        // Without the further arguments the page changes at once, so the checks need no waiting.
        list.setCurrentPage(13);
        QCOMPARE(list.currentPage(), 13);
        QCOMPARE(list.rowWidget(13)->geometry(), list.viewport()->rect());
        QCOMPARE(changed.last().first().toInt(), 13);

        list.setCurrentPage(16, true, 120);
        // Page n starts at n times the viewport's width; this move takes time, so its final offset
        // is waited for.
        QTRY_COMPARE_WITH_TIMEOUT(list.scrollOffset(), 16 * list.viewport()->width(), 2000);
        QCOMPARE(list.currentPage(), 16);

        // A short drag springs back, a longer one turns the page (dragging right moves on when
        // right to left, as here).
        list.setLayoutDirection(Qt::RightToLeft);
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mouseMove(list.viewport(), QPoint(120, 200));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(120, 200));
        QTRY_COMPARE_WITH_TIMEOUT(list.scrollOffset(), 16 * list.viewport()->width(), 2000);
        // A drag of 120 pixels is about a third of the 360 wide page and moves on to page 17, the
        // last of 18, where the earlier 20 pixels were too few.
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mouseMove(list.viewport(), QPoint(220, 200));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(220, 200));
        QTRY_COMPARE_WITH_TIMEOUT(list.scrollOffset(), 17 * list.viewport()->width(), 2000);
        QCOMPARE(list.currentPage(), 17);
    }
};

int runLazyListTest(int argc, char** argv) {
    LazyListTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "lazy_list_test.moc"
