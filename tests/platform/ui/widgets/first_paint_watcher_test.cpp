/*
 * Checks a watcher that reports one window's first paint, using real windows and a signal spy. One
 * test paints an unrelated window first and expects silence, then shows the watched window and
 * expects a single signal however often it repaints. The other deletes the watched window before
 * it is ever shown.
 */
#include "platform/ui/first_paint_watcher.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace halvio;

// Work held back until a window's first frame: the watcher answers for its own window only,
// once, after the paint.
class FirstPaintWatcherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalsOnceForItsOwnWindow() {
        QWidget watchedWindow;
        auto* layout = new QVBoxLayout(&watchedWindow);
        // Opaque and covering the window: the paint comes to the child, not the window.
        auto* cover = new QLabel(QStringLiteral("مرحبا"));
        cover->setAutoFillBackground(true);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(cover);
        watchedWindow.resize(200, 100);
        FirstPaintWatcher watcher(&watchedWindow);
        QSignalSpy painted(&watcher, &FirstPaintWatcher::painted);

        QWidget otherWindow;
        otherWindow.resize(200, 100);
        otherWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&otherWindow));
        otherWindow.repaint();
        // Runs the event loop, so a signal delivered late would still be counted before the check
        // for zero.
        QTest::qWait(50);
        QCOMPARE(painted.count(), 0);
        QVERIFY(!watcher.hasPainted());

        watchedWindow.show();
        // Returns false if no signal comes within five seconds, so a missing paint fails instead
        // of hanging.
        QVERIFY(painted.wait(5000));
        QVERIFY(watcher.hasPainted());
        cover->repaint();
        watchedWindow.repaint();
        QTest::qWait(50);
        QCOMPARE(painted.count(), 1);
    }

    void windowGoneBeforeItsPaint() {
        auto* window = new QWidget;
        FirstPaintWatcher watcher(window);
        QSignalSpy painted(&watcher, &FirstPaintWatcher::painted);
        // The watcher outlives its window here; the other window's paints must not be taken for
        // the lost one.
        delete window;
        QWidget other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.repaint();
        QTest::qWait(50);
        QCOMPARE(painted.count(), 0);
    }
};

int runFirstPaintWatcherTest(int argc, char** argv) {
    FirstPaintWatcherTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "first_paint_watcher_test.moc"
