/*
 * Drives bottom sheets, dialogs and overlay entries in a real 400 by 800 window and checks their
 * geometry, the ways they close and the value they hand back. A test opens a route, usually gives
 * its result to a coroutine that records the value, finds the route with ModalRoute::topmost and
 * then acts on it by click, key or call. Results and deletions arrive through the event loop, so
 * they are waited for, while most cases set the animation to 0 so that geometry can be read
 * without waiting for a slide.
 */
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/navigator.h"
#include "platform/ui/overlay.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

using namespace halvio;

namespace {

// resumed is a count and not a flag, so a result delivered twice would show as 2.
struct ModalAwaited {
    int resumed = 0;
    QVariant value;
};

// Shared: a route closed after the test ends still resumes this safely.
QCoro::Task<> awaitModalInto(PageResult result, std::shared_ptr<ModalAwaited> out) {
    // The value is stored before the count goes up, so a test that sees resumed == 1 can read it.
    out->value = co_await result;
    ++out->resumed;
}

// Content of a fixed natural height with a button that closes its sheet with a value.
QWidget* sheetContent(int height, QPushButton** button = nullptr) {
    // The widget is made without a parent; the caller passes it on to the sheet.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* b = new QPushButton(QStringLiteral("ok"));
    b->setObjectName(QStringLiteral("okButton"));
    // The button closes the sheet from inside, knowing nothing but itself: closeSheet gets the
    // button and has to find the sheet around it.
    QObject::connect(b, &QPushButton::clicked, b, [b] { closeSheet(b, 42); });
    layout->addWidget(b);
    auto* filler = new QWidget;
    // The filler makes up what the button leaves: for a height of 100 and a button hint of 24 it
    // is 76. A button taller than the wanted height gives 0, and the content is then as tall as
    // the button.
    filler->setFixedHeight(qMax(0, height - b->sizeHint().height()));
    layout->addWidget(filler);
    // Takes the spare room when the sheet is taller than its content, as in the half-window case.
    layout->addStretch();
    if (button)
        *button = b;
    return content;
}

} // namespace

class ModalTest : public QObject {
    Q_OBJECT
    QMainWindow* m_window = nullptr;

private Q_SLOTS:
    // A fresh window for each case. The expected pixels in the data tables are worked out from its
    // height of 800.
    void init() {
        m_window = new QMainWindow;
        m_window->setCentralWidget(new QLabel(QStringLiteral("content")));
        m_window->resize(400, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // Deleting null does nothing, which the case that deletes the window itself relies on.
    void cleanup() { delete m_window; }

    void sheetReturnsValueFromInside() {
        QPushButton* button = nullptr;
        auto awaited = std::make_shared<ModalAwaited>();
        // The coroutine runs at once as far as its co_await, so the wait is in place before
        // anything can close the sheet. The sheet is asked for from the central widget, yet below
        // it must cover the whole window.
        awaitModalInto(showBottomSheet(m_window->centralWidget(), sheetContent(100, &button),
                                       {.animationMs = 0}),
                       awaited);
        auto* sheet = ModalRoute::topmost(m_window);
        QVERIFY(sheet);
        QCOMPARE(sheet->geometry(), m_window->rect());
        test::click(button);
        QTRY_COMPARE_WITH_TIMEOUT(awaited->resumed, 1, 2000);
        QCOMPARE(awaited->value.toInt(), 42);
        QVERIFY(!ModalRoute::topmost(m_window));
    }

    void dismissal_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("scrim tap") << QStringLiteral("scrim") << true << true << QVariant();
        QTest::newRow("scrim tap, not dismissible")
            << QStringLiteral("scrim") << false << false << QVariant();
        QTest::newRow("escape") << QStringLiteral("escape") << true << true << QVariant();
        QTest::newRow("tap inside the sheet")
            << QStringLiteral("inside") << true << false << QVariant();
        // Not being dismissible stops the user's taps, not the program: pop still closes the sheet
        // and its 7 becomes the result.
        QTest::newRow("navigator pop closes the sheet first")
            << QStringLiteral("pop") << false << true << QVariant(7);
        QTest::newRow("content deleted") << QStringLiteral("delete") << false << true << QVariant();
    }

    void dismissal() {
        QFETCH(QString, how);
        QFETCH(bool, dismissible);
        QFETCH(bool, closes);
        QFETCH(QVariant, expected);
        QWidget* content = sheetContent(100);
        auto awaited = std::make_shared<ModalAwaited>();
        awaitModalInto(
            showBottomSheet(m_window, content, {.dismissible = dismissible, .animationMs = 0}),
            awaited);
        // Closing deletes the route, so a QPointer is kept to see it go and to avoid touching it
        // afterwards.
        QPointer<ModalRoute> sheet = ModalRoute::topmost(m_window);
        QVERIFY(sheet);
        // The panel is a little over 100 pixels tall at the bottom of an 800 pixel window, so the
        // point (10, 10) falls on the scrim.
        if (how == u"scrim")
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        else if (how == u"escape")
            QTest::keyClick(content, Qt::Key_Escape);
        else if (how == u"inside")
            QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->panel()->geometry().center());
        else if (how == u"pop")
            Navigator::of(m_window).pop(7);
        else
            delete content;

        if (closes) {
            QTRY_COMPARE_WITH_TIMEOUT(awaited->resumed, 1, 2000);
            // An expected QVariant() is an invalid one, so a dismissal must give no value at all,
            // not a zero or an empty string.
            QCOMPARE(awaited->value, expected);
            QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 2000);
        } else {
            // Nothing happening can't be waited for, so the result has to stay away for 300 ms.
            QVERIFY(halvio::test::staysTrue([&] { return awaited->resumed == 0; },
                                            std::chrono::milliseconds(300)));
            QVERIFY(sheet && sheet->isVisible());
        }
    }

    // In a window 800 tall, content of 2000 is cut to 90%, which is 720, and a fraction of 0.5
    // gives 400 even for content of 100. A maximum of 300 cuts content of 500, which then scrolls.
    void sheetHeight_data() {
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<double>("heightFraction");
        QTest::addColumn<int>("maxHeight");
        QTest::addColumn<int>("expected"); // -1: content plus handle
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("sized to content") << 200 << 0.0 << 0 << -1 << false;
        QTest::newRow("taller than 90% scrolls") << 2000 << 0.0 << 0 << 720 << true;
        QTest::newRow("fraction of the window") << 100 << 0.5 << 0 << 400 << false;
        QTest::newRow("max height in pixels") << 500 << 0.0 << 300 << 300 << true;
    }

    void sheetHeight() {
        QFETCH(int, contentHeight);
        QFETCH(double, heightFraction);
        QFETCH(int, maxHeight);
        QFETCH(int, expected);
        QFETCH(bool, scrolls);
        showBottomSheet(
            m_window, sheetContent(contentHeight),
            {.heightFraction = heightFraction, .maxHeight = maxHeight, .animationMs = 0});
        auto* sheet = ModalRoute::topmost(m_window);
        QVERIFY(sheet);
        // Lets pending layout work run before the geometry is read.
        QCoreApplication::processEvents();
        const QRect panel = sheet->panel()->geometry();
        auto* handle = sheet->findChild<QWidget*>(QStringLiteral("sheetDragHandle"));
        QVERIFY(handle);
        // The handle's height is known only once the sheet exists, so this row's expectation is
        // completed here.
        if (expected < 0)
            expected = contentHeight + handle->height();
        QCOMPARE(panel.height(), expected);
        // QRect::bottom() is top + height - 1, so a panel resting on the window's lower edge ends
        // at 799.
        QCOMPARE(panel.bottom(), m_window->height() - 1);
        auto* scroll = sheet->findChild<QScrollArea*>(QStringLiteral("sheetScroll"));
        // The scroll bar has a range above 0 only when the content is taller than its viewport.
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, scrolls);
        sheet->close();
    }

    // The sheet opens at 400 and may be dragged between 200 and 800. Up 200 gives 600; up 600
    // would give 1000 and stops at 800; down 150 gives 250. Down 400 would leave 0, below the
    // lowest height: a dismissible sheet closes, another stays at 200.
    void resizableSheetFollowsTheHandle_data() {
        QTest::addColumn<int>("drag"); // down in pixels; negative is up
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<int>("height"); // after the release; 0: closed
        QTest::newRow("up") << -200 << true << 600;
        QTest::newRow("up past the top stops there") << -600 << true << 800;
        QTest::newRow("down") << 150 << true << 250;
        QTest::newRow("far down closes") << 400 << true << 0;
        QTest::newRow("far down stays at the lowest") << 400 << false << 200;
    }

    void resizableSheetFollowsTheHandle() {
        QFETCH(int, drag);
        QFETCH(bool, dismissible);
        QFETCH(int, height);
        // The expected heights hold only if the window really got the height it asked for.
        QCOMPARE(m_window->height(), 800);
        showBottomSheet(m_window, sheetContent(100),
                        {.dismissible = dismissible,
                         .heightFraction = 0.5,
                         .minDragFraction = 0.25,
                         .maxDragFraction = 1.0,
                         .animationMs = 0});
        QPointer<ModalRoute> sheet = ModalRoute::topmost(m_window);
        QVERIFY(sheet);
        QCoreApplication::processEvents();
        QCOMPARE(sheet->panel()->height(), 400);
        auto* handle = sheet->findChild<QWidget*>(QStringLiteral("sheetDragHandle"));
        const QPointF local(handle->width() / 2.0, handle->height() / 2.0);
        // Taken once before the panel moves, so the events that follow give the drag from a fixed
        // point on the screen although the handle itself travels.
        const QPointF global = handle->mapToGlobal(local);
        const auto send = [&](QEvent::Type type, qreal dy, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local + QPointF(0, dy), global + QPointF(0, dy), Qt::LeftButton,
                              buttons, Qt::NoModifier);
            // Sent straight to the handle, so the moves reach it even where the pointer would be
            // outside it.
            QCoreApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, 0, Qt::LeftButton);
        // A drag of -200 arrives as -50, -100, -150 and -200, as a hand would move it, not in one
        // jump.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, drag * step / 4.0, Qt::LeftButton);
        // A release event lists the buttons still held, so there are none here.
        send(QEvent::MouseButtonRelease, drag, Qt::NoButton);
        if (height == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 2000);
            return;
        }
        QCoreApplication::processEvents();
        QVERIFY(sheet);
        QCOMPARE(sheet->panel()->height(), height);
        QCOMPARE(sheet->panel()->geometry().bottom(), m_window->height() - 1);
        sheet->close();
    }

    // The window goes with a sheet open: the route ends with an empty result, no crash.
    void windowDeletedWithASheetOpen() {
        auto awaited = std::make_shared<ModalAwaited>();
        awaitModalInto(showBottomSheet(m_window, sheetContent(100), {.animationMs = 0}), awaited);
        QVERIFY(ModalRoute::topmost(m_window));
        delete m_window;
        // Keeps cleanup() from deleting the window a second time.
        m_window = nullptr;
        QTRY_COMPARE_WITH_TIMEOUT(awaited->resumed, 1, 2000);
        QVERIFY(!awaited->value.isValid());
    }

    void sheetSlidesIn() {
        showBottomSheet(m_window, sheetContent(100), {.animationMs = 150});
        auto* sheet = ModalRoute::topmost(m_window);
        // Read before the event loop runs again, so the panel is still at the start of its slide:
        // its top is at 770 or lower in a window of 800.
        QVERIFY(sheet->panel()->geometry().top() >= m_window->height() - 30);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->panel()->geometry().bottom(), m_window->height() - 1,
                                  2000);
    }

    void overlayEntriesStayAboveLaterContent() {
        auto* banner = new QLabel(QStringLiteral("بلا اتصال"));
        Overlay::insert(m_window->centralWidget(), banner,
                        [](const QSize& size, QWidget*) { return QRect(0, 0, size.width(), 40); });
        // Inserted through the central widget, the entry still belongs to the window, which is
        // what puts it above the whole content.
        QCOMPARE(banner->parentWidget(), m_window);
        QCOMPARE(m_window->childAt(QPoint(200, 20)), banner);
        // New content set afterwards does not cover the entry; resizing places it again.
        auto* late = new QLabel(QStringLiteral("new content"), m_window);
        late->setGeometry(m_window->rect());
        late->show();
        // Retried, because the entry may come back to the front only when the event loop runs.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->childAt(QPoint(200, 20)), banner, 1000);
        m_window->resize(300, 500);
        // The placing function is called again with the new size, and its width of 300 is taken
        // over.
        QCOMPARE(banner->width(), 300);
        QPointer<QWidget> guard = banner;
        Overlay::remove(banner);
        // The entry leaves the list at once, while the widget itself may be deleted a little
        // later.
        QVERIFY(Overlay::entries(m_window).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 1000);
    }

    void dialogIsCentredAndReturnsValue() {
        auto* content = new QLabel(QStringLiteral("هل أنت متأكد؟"));
        content->setMinimumHeight(120);
        auto awaited = std::make_shared<ModalAwaited>();
        awaitModalInto(showDialog(m_window, content, {.animationMs = 0}), awaited);
        auto* dialog = ModalRoute::topmost(m_window);
        QVERIFY(qobject_cast<Dialog*>(dialog));
        const QRect panel = dialog->panel()->geometry();
        QCOMPARE(panel.center().x(), m_window->rect().center().x());
        // Halving an odd leftover height can shift the centre by one pixel.
        QVERIFY(qAbs(panel.center().y() - m_window->rect().center().y()) <= 1);
        // Leaves at least 40 pixels on each side of the 400 pixel window, so at most 320.
        QVERIFY(panel.width() <= 400 - 2 * 40);
        QVERIFY(closeDialog(content, true));
        QTRY_COMPARE_WITH_TIMEOUT(awaited->resumed, 1, 2000);
        QCOMPARE(awaited->value, QVariant(true));
        // From a widget that is in no dialog there is nothing to close, and the call says so with
        // false.
        QVERIFY(!closeDialog(m_window->centralWidget(), true));
    }
};

int runModalTest(int argc, char** argv) {
    ModalTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "modal_test.moc"
