/*
 * Puts snack bars on a real, visible main window and checks that they queue: one is shown at a
 * time, and the next follows when the current one times out, is dismissed or has its action
 * clicked. The bars are looked up through their window, so init builds a fresh window for each
 * test and cleanup deletes it together with its child widgets.
 */
#include "platform/ui/snack_bar.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace halvio;

class SnackBarTest : public QObject {
    Q_OBJECT
    QMainWindow* m_window = nullptr;

    // Gives an empty string both when there is no bar and when it is hidden, so comparing with a
    // text also proves that the bar is visible.
    QString shownText() const {
        SnackBar* bar = currentSnackBar(m_window);
        return bar && bar->isVisible() ? bar->text() : QString();
    }

private Q_SLOTS:
    void init() {
        m_window = new QMainWindow;
        m_window->setCentralWidget(new QLabel(QStringLiteral("content")));
        m_window->resize(500, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup() { delete m_window; }

    void oneAtATimeInOrder() {
        QElapsedTimer clock;
        clock.start();
        showSnackBar(m_window->centralWidget(), QStringLiteral("الأول"), {.durationMs = 300});
        showSnackBar(m_window, QStringLiteral("الثاني"), {.durationMs = 150});
        QCOMPARE(shownText(), QStringLiteral("الأول"));
        // Only one bar on the window at a time.
        QCOMPARE(m_window->findChildren<SnackBar*>().size(), 1);
        SnackBar* first = currentSnackBar(m_window);
        QVERIFY(first->geometry().bottom() < m_window->height());
        QVERIFY(first->geometry().top() > m_window->height() / 2);

        QTRY_COMPARE_WITH_TIMEOUT(shownText(), QStringLiteral("الثاني"), 3000);
        // The second waited for the first one's whole duration.
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(!currentSnackBar(m_window), 3000);
        // 300 + 150 = 450 ms for both bars, counted from before the first; this bound and the 290
        // above each leave 10 ms of timer slack.
        QVERIFY(clock.elapsed() >= 440);
    }

    void dismissingShowsNextAtOnce() {
        // A minute each, far beyond the one-second waits below, so a timeout cannot bring on the
        // change.
        showSnackBar(m_window, QStringLiteral("a"), {.durationMs = 60000});
        showSnackBar(m_window, QStringLiteral("b"), {.durationMs = 60000});
        hideCurrentSnackBar(m_window);
        QTRY_COMPARE_WITH_TIMEOUT(shownText(), QStringLiteral("b"), 1000);
        clearSnackBars(m_window);
        QTRY_VERIFY_WITH_TIMEOUT(!currentSnackBar(m_window), 1000);
    }

    void actionRunsOnceAndHides() {
        int runs = 0;
        showSnackBar(m_window, QStringLiteral("تم الحذف"),
                     {.durationMs = 60000,
                      .actionLabel = QStringLiteral("تراجع"),
                      .action = [&runs] { ++runs; }});
        showSnackBar(m_window, QStringLiteral("next"), {.durationMs = 60000});
        auto* button =
            currentSnackBar(m_window)->findChild<QPushButton*>(QStringLiteral("snackBarAction"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("تراجع"));
        test::click(button);
        QCOMPARE(runs, 1);
        QTRY_COMPARE_WITH_TIMEOUT(shownText(), QStringLiteral("next"), 1000);
        // Checked again after the event loop has run and the next bar is up, so hiding must not
        // run the action a second time.
        QCOMPARE(runs, 1);
        QVERIFY(!currentSnackBar(m_window)->findChild<QPushButton*>());
    }
};

int runSnackBarTest(int argc, char** argv) {
    SnackBarTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "snack_bar_test.moc"
