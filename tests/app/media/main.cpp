#include <QApplication>
#include <QStandardPaths>

int runMediaAppTests(int argc, char** argv);
int runMediaWidgetsTests(int argc, char** argv);
int runMediaViewersTests(int argc, char** argv);
int runMediaPlayersTests(int argc, char** argv);

// "--players" runs the players alone: CTest runs them as a test of their own, beside the rest.
int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    if (argc >= 2 && qstrcmp(argv[1], "--players") == 0) {
        argv[1] = argv[0];
        return runMediaPlayersTests(argc - 1, argv + 1) == 0 ? 0 : 1;
    }
    const int failed = runMediaAppTests(argc, argv) + runMediaWidgetsTests(argc, argv) +
                       runMediaViewersTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
