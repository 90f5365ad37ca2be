// The process-wide network managers (pictures, media files) each run a thread of their own. They
// must be gone before the application object is: a thread still running then can deliver an
// event just as the application goes, and crash the exit. Checked on the process's own threads,
// after the application object is destroyed.
#include "platform/media/media_file_cache.h"
#include "platform/ui/image_loader.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QStandardPaths>
#include <QUuid>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Threads of this process named after the network manager's (cut to 15 characters by Linux).
int networkThreads() {
    int count = 0;
    const QStringList tasks =
        QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile comm(u"/proc/self/task/%1/comm"_s.arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM"))
            ++count;
    }
    return count;
}

} // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    int during = 0;
    {
        QGuiApplication app(argc, argv);
        QHttpServer server;
        const QByteArray picture = halvio::test::filledPng({4, 4}, Qt::red);
        server.route(u"/<arg>"_s, [picture](const QString&) {
            return QHttpServerResponse("image/png", picture);
        });
        const quint16 port = server.listen(QHostAddress::LocalHost);
        if (port == 0) {
            std::fprintf(stderr, "FAIL: no port for the test server\n");
            return 1;
        }
        // Addresses of their own, so neither cache can answer without the network.
        const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QUrl pictureUrl(u"http://127.0.0.1:%1/%2.png"_s.arg(port).arg(run));
        const QUrl fileUrl(u"http://127.0.0.1:%1/%2.bin"_s.arg(port).arg(run));

        bool pictureLoaded = false;
        halvio::ImageLoader::instance().load(
            pictureUrl, &app,
            [&](const QImage& image, const QString&) { pictureLoaded = !image.isNull(); });
        const QString file =
            QCoro::waitFor(halvio::media::MediaFileCache::instance().getSingleFile(fileUrl));
        QElapsedTimer clock;
        clock.start();
        while (!pictureLoaded && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        during = networkThreads();
        if (!pictureLoaded || file.isEmpty() || during < 2) {
            std::fprintf(stderr, "FAIL: picture %d, file %d, network threads %d\n", pictureLoaded,
                         !file.isEmpty(), during);
            return 1;
        }
    }
    const int after = networkThreads();
    std::printf("network threads while the application ran: %d, after it: %d\n", during, after);
    if (after != 0) {
        std::fprintf(stderr, "FAIL: %d network threads outlive the application\n", after);
        return 1;
    }
    return 0;
}
