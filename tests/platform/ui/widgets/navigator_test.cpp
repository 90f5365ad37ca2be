/*
 * Checks how a Navigator stacks pages in a window, hands results back to whoever pushed them and
 * offers ways back. Pages are pushed with a coroutine or callback waiting on the PageResult, then
 * closed by pop, deletion, replacement, the window's end, a key or a click. The stack changes at
 * once, but results and page deletion come later through the event loop, so depth is compared
 * directly and the rest is waited for. The root page counts in the depth and can't be popped.
 */
#include "platform/ui/navigator.h"
#include "tests/support/stays_true.h"

#include "platform/ui/bottom_sheet.h"
#include "platform/ui/freed_memory.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

using namespace halvio;

namespace {

// Counting the resumptions, not just noting one, is what lets the tests prove that a result is
// delivered once.
struct Awaited {
    int resumed = 0;
    QVariant value;
};

// Shared: a route closed after the test ends still resumes this safely.
QCoro::Task<> awaitInto(PageResult result, std::shared_ptr<Awaited> out) {
    // Stored before the count goes up, so that a waiting test finds the value in place.
    out->value = co_await result;
    ++out->resumed;
}

// A coroutine whose frame the test destroys by hand while it is suspended.
struct Manual {
    struct promise_type {
        Manual get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        // The body starts within the call and runs to its co_await, so the caller gets back a
        // coroutine already waiting on the result.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // Stopping at the end keeps the frame alive, so the handle would still be valid to destroy
        // if the body did finish.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

// result is taken by value and so lives in the frame; destroying the frame ends the waiting side's
// hold on it as well.
Manual awaitManually(PageResult result, int* resumed) {
    co_await result;
    ++*resumed;
}

// The object name is how the tests tell pages apart. The page has no parent until it is pushed.
QWidget* page(const QString& name) {
    auto* w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

} // namespace

class NavigatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void popDeliversResultFromEventLoop() {
        QMainWindow window;
        window.setCentralWidget(page(QStringLiteral("root")));
        window.show();
        Navigator& nav = Navigator::of(window.centralWidget());
        QCOMPARE(nav.rootPage()->objectName(), QStringLiteral("root"));
        QVERIFY(!nav.canPop());

        // Guarded, because the navigator deletes the page after the pop and the test watches for
        // that.
        QPointer<QWidget> detail = page(QStringLiteral("detail"));
        auto awaited = std::make_shared<Awaited>();
        awaitInto(nav.push(detail), awaited);
        QCOMPARE(nav.currentPage(), detail.data());
        QCOMPARE(nav.depth(), 2);
        // Code inside the page finds the same navigator.
        auto* inner = new QWidget(detail);
        // The navigator is found by way of the widget's parents, so this needs the page to be
        // inside it already.
        QCOMPARE(&Navigator::of(inner), &nav);

        nav.pop(QStringLiteral("chosen"));
        // Never resumed inside pop: the caller might push again from there.
        QCOMPARE(awaited->resumed, 0);
        QTRY_COMPARE_WITH_TIMEOUT(awaited->resumed, 1, 2000);
        QCOMPARE(awaited->value.toString(), QStringLiteral("chosen"));
        QCOMPARE(nav.currentPage()->objectName(), QStringLiteral("root"));
        QTRY_VERIFY_WITH_TIMEOUT(detail.isNull(), 2000);
        // A second pop at the root does nothing and delivers nothing.
        nav.pop(1);
        QVERIFY(halvio::test::staysTrue([&] { return awaited->resumed == 1; },
                                        std::chrono::milliseconds(200)));
    }

    // Pages closed in a row give their memory back once, after they are gone.
    void closedPagesReleaseMemoryOnceWhenGone() {
        QMainWindow window;
        window.setCentralWidget(page(QStringLiteral("root")));
        window.show();
        Navigator& nav = Navigator::of(window.centralWidget());
        QList<QPointer<QWidget>> pages;
        for (int i = 0; i < 3; ++i) {
            pages.append(page(QStringLiteral("page%1").arg(i)));
            nav.push(pages.last());
        }
        // Earlier cases closed pages too, and a release still due from them would be counted here.
        // The count has to rest for longer than kQuietMs before it is read.
        QVERIFY(halvio::test::settles([] { return FreedMemory::releases(); },
                                      std::chrono::milliseconds(FreedMemory::kQuietMs + 200),
                                      std::chrono::seconds(10)));
        const int before = FreedMemory::releases();
        for (int i = 0; i < 3; ++i)
            nav.pop();
        // pop itself frees nothing, so three pops in a row can share one release.
        QCOMPARE(FreedMemory::releases(), before);
        // Three closed pages raise the count by 1, not by 3, and by then all three must be gone.
        QTRY_COMPARE_WITH_TIMEOUT(FreedMemory::releases(), before + 1, 5000);
        for (const QPointer<QWidget>& p : pages)
            QVERIFY(p.isNull());
        // Waits past another quiet period, in which a late second release would show.
        QVERIFY(halvio::test::staysTrue([&] { return FreedMemory::releases() == before + 1; },
                                        std::chrono::milliseconds(FreedMemory::kQuietMs + 200)));
    }

    void systemCloseGivesEmptyResultOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("page deleted by its owner") << QStringLiteral("delete");
        QTest::newRow("popped past by popUntil") << QStringLiteral("popUntil");
        QTest::newRow("replaced") << QStringLiteral("replace");
        QTest::newRow("window destroyed") << QStringLiteral("window");
    }

    // Two pages are stacked on the root, each with its own waiter. The top one ends in all four
    // rows; the one below ends straight away only in the rows that close it too.
    void systemCloseGivesEmptyResultOnce() {
        QFETCH(QString, how);
        auto* window = new QMainWindow;
        window->setCentralWidget(page(QStringLiteral("root")));
        window->show();
        Navigator& nav = Navigator::of(window);
        QWidget* first = page(QStringLiteral("first"));
        auto below = std::make_shared<Awaited>();
        auto top = std::make_shared<Awaited>();
        awaitInto(nav.push(first), below);
        awaitInto(nav.push(page(QStringLiteral("second"))), top);

        if (how == u"delete") {
            delete nav.currentPage();
            // The navigator notices a page deleted behind its back and goes to the one below.
            QCOMPARE(nav.currentPage(), first);
        } else if (how == u"popUntil") {
            // Stops at the page the predicate accepts, so both pushed pages go and the depth falls
            // from 3 to 1.
            nav.popUntil([](QWidget* p) { return p->objectName() == u"root"; });
            QCOMPARE(nav.depth(), 1);
        } else if (how == u"replace") {
            // Only the top page is exchanged; the first stays open under the third, and its waiter
            // goes on waiting.
            nav.replace(page(QStringLiteral("third")));
            QCOMPARE(nav.currentPage()->objectName(), QStringLiteral("third"));
        } else {
            delete window;
        }
        QTRY_COMPARE_WITH_TIMEOUT(top->resumed, 1, 2000);
        QVERIFY(!top->value.isValid());
        if (how == u"popUntil" || how == u"window") {
            QTRY_COMPARE_WITH_TIMEOUT(below->resumed, 1, 2000);
            QVERIFY(!below->value.isValid());
        }
        // Later closes of anything else never deliver a second time.
        if (how != u"window") {
            nav.popUntil({});
            delete window;
        }
        QTRY_COMPARE_WITH_TIMEOUT(below->resumed, 1, 2000);
        QVERIFY(halvio::test::staysTrue([&] { return top->resumed == 1 && below->resumed == 1; },
                                        std::chrono::milliseconds(200)));
    }

    void deadAwaiterIsNeverResumed() {
        QMainWindow window;
        window.setCentralWidget(page(QStringLiteral("root")));
        Navigator& nav = Navigator::of(&window);
        int resumed = 0;
        Manual m = awaitManually(nav.push(page(QStringLiteral("p"))), &resumed);
        // The waiter dies while its page is still open. The pop that follows has a result to
        // deliver and no frame to resume; resuming the destroyed one would be undefined behaviour.
        m.handle.destroy();
        nav.pop(5);
        QVERIFY(
            halvio::test::staysTrue([&] { return resumed == 0; }, std::chrono::milliseconds(200)));

        // Callbacks run only while their context lives.
        auto* dead = new QObject;
        QObject alive;
        bool deadCalled = false;
        QVariant aliveGot;
        // One result can serve several callbacks, each tied to its own context object.
        PageResult result = nav.push(page(QStringLiteral("q")));
        result.then(dead, [&](const QVariant&) { deadCalled = true; });
        result.then(&alive, [&](const QVariant& v) { aliveGot = v; });
        delete dead;
        nav.pop(6);
        // Waiting for the living callback shows that the delivery has taken place, so the other
        // one's silence means something.
        QTRY_COMPARE_WITH_TIMEOUT(aliveGot, QVariant(6), 2000);
        QVERIFY(!deadCalled);
    }

    // Every pushed page has a way back: the navigator's back bar over a page that has none of
    // its own, and the desktop's back keys and mouse button anywhere in the page.
    void backKeysAndButtonPop_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("back bar") << QStringLiteral("bar");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("Alt+Left") << QStringLiteral("alt-left");
        QTest::newRow("Backspace") << QStringLiteral("backspace");
        QTest::newRow("mouse back button") << QStringLiteral("mouse");
    }

    void backKeysAndButtonPop() {
        QFETCH(QString, how);
        QMainWindow window;
        window.setCentralWidget(page(QStringLiteral("root")));
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Navigator& nav = Navigator::of(window.centralWidget());
        QVERIFY(!nav.showsBackBar());

        auto* detail = new QWidget;
        auto* label = new QLabel(QStringLiteral("detail"), detail);
        auto* field = new QLineEdit(detail);
        // Moved down so that the field doesn't lie over the label, which gets the mouse press.
        field->move(0, 40);
        nav.push(detail);
        QVERIFY(nav.showsBackBar());
        auto* bar = nav.findChild<QToolButton*>(QStringLiteral("navigatorBack"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(detail->isVisible());

        if (how == QStringLiteral("bar")) {
            QTest::mouseClick(bar, Qt::LeftButton);
        } else if (how == QStringLiteral("esc")) {
            QTest::keyClick(label, Qt::Key_Escape);
        } else if (how == QStringLiteral("alt-left")) {
            QTest::keyClick(detail, Qt::Key_Left, Qt::AltModifier);
        } else if (how == QStringLiteral("backspace")) {
            // In a text field Backspace deletes; elsewhere it goes back.
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("ab"));
            QTest::keyClick(field, Qt::Key_Backspace);
            QCOMPARE(field->text(), QStringLiteral("a"));
            QCOMPARE(nav.depth(), 2);
            field->clearFocus();
            detail->setFocus();
            QTest::keyClick(detail, Qt::Key_Backspace);
        } else {
            // The press alone goes back, with no release needed.
            QTest::mousePress(label, Qt::BackButton);
        }
        // Read without waiting, since the stack changes within the key or mouse event.
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.currentPage()->objectName(), QStringLiteral("root"));
        QVERIFY(!nav.showsBackBar());
        // At the root they do nothing.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(nav.depth(), 1);
    }

    // A page with its own back arrow keeps it alone; an open sheet takes Esc before the page.
    void ownBackAndSheetsComeFirst() {
        QMainWindow window;
        window.setCentralWidget(page(QStringLiteral("root")));
        window.resize(400, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Navigator& nav = Navigator::of(window.centralWidget());
        // The navigator leaves its bar out for two reasons: a back button found inside the page,
        // or the mark set by markOwnBack on a page without one. Both are in place before the push.
        // The plain page after them shows that the bar returns.
        auto* own = new QWidget;
        auto* back = new QToolButton(own);
        back->setObjectName(QStringLiteral("articleBack"));
        nav.push(own);
        QVERIFY(!nav.showsBackBar());
        auto* marked = new QWidget;
        Navigator::markOwnBack(marked);
        nav.push(marked);
        QVERIFY(!nav.showsBackBar());
        nav.push(page(QStringLiteral("plain")));
        QVERIFY(nav.showsBackBar());
        QCOMPARE(nav.depth(), 4);

        auto* content = new QLabel(QStringLiteral("sheet"));
        auto awaited = std::make_shared<Awaited>();
        // The sheet keeps its default animation here, so both its appearance and its result are
        // waited for.
        awaitInto(showBottomSheet(nav.currentPage(), content), awaited);
        QTRY_VERIFY(content->isVisible());
        QTest::keyClick(content, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(awaited->resumed, 1, 3000);
        // The first Esc closed only the sheet; the page under it is still there.
        QCOMPARE(nav.depth(), 4);
        // Each Esc now takes one page, from 4 to 1. The last two leave pages that show no bar, so
        // the key works there as well.
        QTest::keyClick(nav.currentPage(), Qt::Key_Escape);
        QCOMPARE(nav.depth(), 3);
        QTest::keyClick(nav.currentPage(), Qt::Key_Escape);
        QTest::keyClick(nav.currentPage(), Qt::Key_Escape);
        QCOMPARE(nav.depth(), 1);
    }
};

int runNavigatorTest(int argc, char** argv) {
    NavigatorTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "navigator_test.moc"
