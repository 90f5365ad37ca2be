/*
 * Drives NetworkImage widgets against a local HTTP server and checks their state, error text and
 * painted pixels. The widgets load through the one ImageLoader instance, so its caches and request
 * count carry over from one test to the next, as do the server's hit and abandoned counts. Qt Test
 * runs the slots in declaration order, and the exact counts depend on it: /blue.png and /slow.png
 * must not be requested before the tests that count them.
 */
#include "platform/ui/image_loader.h"
#include "platform/ui/network_image.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"
#include "tiny_http_server.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace halvio;

class NetworkImageTest : public QObject {
    Q_OBJECT
    TinyHttpServer m_server;

private Q_SLOTS:
    void initTestCase() {
        // Starts from an empty disk cache, so the first load of a picture has to reach the server
        // and the hit counts hold.
        ImageLoader::instance().clearDiskCache();
        m_server.serve("/red.png", test::filledPng({8, 6}, Qt::red), "image/png");
        m_server.serve("/blue.png", test::filledPng({4, 4}, Qt::blue), "image/png");
        // The type says PNG while the body is plain text, so the header gives no hint and decoding
        // has to fail.
        m_server.serve("/garbage.png", "this is not a picture", "image/png");
        // Past the limit the body is cut off as it arrives, announced length or not.
        ImageLoader::instance().setMaxDownloadBytes(1024 * 1024);
        m_server.serve("/huge.png", QByteArray(3 * 1024 * 1024, 'x'), "image/png");
        m_server.hold("/slow.png");
    }

    void loadsAndShowsStates_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("picture") << QByteArray("/red.png") << int(NetworkImage::State::Ready)
                                 << QString();
        QTest::newRow("404") << QByteArray("/missing.png") << int(NetworkImage::State::Error)
                             << QStringLiteral("HTTP 404");
        QTest::newRow("not an image")
            << QByteArray("/garbage.png") << int(NetworkImage::State::Error)
            << QStringLiteral("undecodable image");
        QTest::newRow("past the size limit")
            << QByteArray("/huge.png") << int(NetworkImage::State::Error)
            << QStringLiteral("image too large");
    }

    void loadsAndShowsStates() {
        QFETCH(QByteArray, path);
        QFETCH(int, state);
        QFETCH(QString, error);
        NetworkImage image;
        image.resize(80, 60);
        image.show();
        image.setUrl(m_server.url(path));
        // Checked before the event loop has run: setUrl must switch to Loading itself, and the
        // picture must not be in the memory cache yet.
        QCOMPARE(image.state(), NetworkImage::State::Loading);
        auto* shimmer = image.findChild<QWidget*>(QStringLiteral("shimmer"));
        QVERIFY(shimmer && shimmer->isVisible());
        // Waits for any end of loading, not for the expected one, so a wrong result fails in the
        // next comparison at once instead of after 5 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(image.state() != NetworkImage::State::Loading, 5000);
        QCOMPARE(int(image.state()), state);
        QCOMPARE(image.errorText(), error);
        QVERIFY(!shimmer->isVisible());
        if (image.state() == NetworkImage::State::Ready) {
            QCOMPARE(image.image().size(), QSize(8, 6));
            // Cover fills the whole widget, corners included.
            const QImage shot = image.grab().toImage();
            // The 8x6 picture and the 80x60 widget are both 4:3, so it scales by 10 without
            // cropping; the probes sit one pixel inside opposite corners, the last pixel being
            // (79, 59).
            QCOMPARE(shot.pixelColor(1, 1), QColor(Qt::red));
            QCOMPARE(shot.pixelColor(78, 58), QColor(Qt::red));
        }
    }

    void secondLoadComesFromTheCaches() {
        const QUrl url = m_server.url("/blue.png");
        NetworkImage first;
        first.setUrl(url);
        QTRY_COMPARE_WITH_TIMEOUT(first.state(), NetworkImage::State::Ready, 5000);
        QCOMPARE(m_server.hits("/blue.png"), 1);

        // Memory: shown at once, no request.
        const int requests = ImageLoader::instance().requestCount();
        NetworkImage fromMemory;
        fromMemory.setUrl(url);
        // Compared right after setUrl, with no event loop in between, so a picture in memory must
        // be shown synchronously.
        QCOMPARE(fromMemory.state(), NetworkImage::State::Ready);
        QCOMPARE(ImageLoader::instance().requestCount(), requests);

        // Disk: the server is not asked again.
        ImageLoader::instance().clearMemoryCache();
        NetworkImage fromDisk;
        fromDisk.setUrl(url);
        QTRY_COMPARE_WITH_TIMEOUT(fromDisk.state(), NetworkImage::State::Ready, 5000);
        QCOMPARE(fromDisk.image().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(m_server.hits("/blue.png"), 1);
    }

    void destroyedWhileLoadingAbortsTheRequest() {
        QPointer<NetworkImage> a = new NetworkImage;
        QPointer<NetworkImage> b = new NetworkImage;
        a->setUrl(m_server.url("/slow.png"));
        b->setUrl(m_server.url("/slow.png"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.hits("/slow.png"), 1, 5000); // one shared request
        delete a;
        // b still wants it
        QVERIFY(halvio::test::staysTrue([&] { return m_server.abandoned() == 0; },
                                        std::chrono::milliseconds(300)));
        // The last requester goes, so the connection must close; the server counts that once,
        // because both widgets shared it.
        delete b;
        QTRY_COMPARE_WITH_TIMEOUT(m_server.abandoned(), 1, 5000);
    }

    // A new address keeps the old picture on screen, through any number of changes, until a
    // picture has loaded; that one then fades in over it.
    void fadingKeepsTheOldPictureUntilTheNewLoads() {
        NetworkImage image;
        image.setFades(true);
        image.resize(80, 60);
        image.show();
        image.setUrl(m_server.url("/red.png"));
        QTRY_COMPARE_WITH_TIMEOUT(image.grab().toImage().pixelColor(40, 30), QColor(Qt::red), 5000);
        image.setUrl(m_server.url("/slow.png"));
        // Must be held before the event loop runs again, or the server would answer 404 and the
        // image would leave Loading.
        m_server.hold("/slow-too.png");
        image.setUrl(m_server.url("/slow-too.png"));
        QCOMPARE(image.state(), NetworkImage::State::Loading);
        QVERIFY(halvio::test::staysTrue(
            [&] { return image.grab().toImage().pixelColor(40, 30) == QColor(Qt::red); },
            std::chrono::milliseconds(300)));
        auto* shimmer = image.findChild<QWidget*>(QStringLiteral("shimmer"));
        QVERIFY(shimmer && !shimmer->isVisible());
        image.setUrl(m_server.url("/blue.png"));
        // Pure blue appears only once the fade has ended; a mix of red and blue on the way does
        // not match.
        QTRY_COMPARE_WITH_TIMEOUT(image.grab().toImage().pixelColor(40, 30), QColor(Qt::blue),
                                  5000);
    }

    void onlyWebAddresses() {
        NetworkImage image;
        // Neither address needs the event loop: setUrl must settle a local file as Error and an
        // empty address as Empty before it returns.
        image.setUrl(QUrl::fromLocalFile(QStringLiteral("/etc/hostname")));
        QCOMPARE(image.state(), NetworkImage::State::Error);
        image.setUrl(QUrl());
        QCOMPARE(image.state(), NetworkImage::State::Empty);
    }
};

int runNetworkImageTest(int argc, char** argv) {
    NetworkImageTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "network_image_test.moc"
