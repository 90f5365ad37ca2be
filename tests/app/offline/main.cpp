#include <QApplication>
#include <QStandardPaths>
#include <QString>

int runOfflineTests(int argc, char** argv);
int runOfflineQueueTests(int argc, char** argv);
int offlineQueueChild(const QString& email, const QString& postId);

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The queue tests start this program again as the process that queues while offline.
    if (argc == 4 && qstrcmp(argv[1], "--queue-child") == 0)
        return offlineQueueChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int failed = runOfflineTests(argc, argv) + runOfflineQueueTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
