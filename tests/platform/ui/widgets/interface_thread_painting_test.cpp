#include "platform/ui/interface_thread_painting.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <thread>

using namespace halvio;

// Qt's raster engine fans a tall fill out over the global pool and waits for it; once enabled,
// the interface thread's painting stays on it, while other threads keep Qt's own answer.
class InterfaceThreadPaintingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() {
        InterfaceThreadPainting::disable();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    }

    void onlyTheEnablingThreadJoinsThePool() {
        QThreadPool* pool = QThreadPool::globalInstance();
        QVERIFY(!pool->contains(QThread::currentThread()));
        InterfaceThreadPainting::enable();
        QVERIFY(InterfaceThreadPainting::enabled());
        QVERIFY(pool->contains(QThread::currentThread()));
        std::atomic<int> plain{-1};
        std::thread other([&] { plain = pool->contains(QThread::currentThread()) ? 1 : 0; });
        other.join();
        QCOMPARE(plain.load(), 0);
        std::atomic<int> pooled{-1};
        QSemaphore done;
        pool->start([&] {
            pooled = pool->contains(QThread::currentThread()) ? 1 : 0;
            done.release();
        });
        QVERIFY(done.tryAcquire(1, 30000));
        QCOMPARE(pooled.load(), 1);
    }

    void tallFillWaitsForNoPoolThread_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("kept on the interface thread") << true;
        // Shows that such a fill does go to the pool without it.
        QTest::newRow("Qt's own") << false;
    }
    void tallFillWaitsForNoPoolThread() {
        QFETCH(bool, enabled);
        if (enabled)
            InterfaceThreadPainting::enable();
        // The pool's one thread is held for three seconds: a fill handed to it waits as long.
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        QSemaphore holding;
        pool->start([&] {
            holding.release();
            gate.tryAcquire(1, 3000);
        });
        QVERIFY(holding.tryAcquire(1, 30000));
        // A translucent fill and an antialiased shape, each of 1,200 rows of spans.
        QImage image(200, 1200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QElapsedTimer clock;
        clock.start();
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), QColor(0, 0, 128, 128));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 128));
            painter.drawEllipse(QRect(0, 0, 200, 1200));
        }
        const qint64 took = clock.elapsed();
        gate.release();
        QCOMPARE(image.pixelColor(100, 600), QColor(0, 0, 128));
        QCOMPARE(image.pixelColor(2, 2), QColor(127, 127, 191));
        if (enabled)
            QVERIFY2(took < 2000, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
        else
            QVERIFY2(took >= 2500, qPrintable(QStringLiteral("took %1 ms").arg(took)));
    }
};

int runInterfaceThreadPaintingTest(int argc, char** argv) {
    InterfaceThreadPaintingTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "interface_thread_painting_test.moc"
