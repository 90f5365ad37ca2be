#include <QApplication>
#include <QStandardPaths>

int runTextEncodingTests(int argc, char** argv);
int runSafeLinkTests(int argc, char** argv);

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    int failed = 0;
    failed += runTextEncodingTests(argc, argv);
    failed += runSafeLinkTests(argc, argv);
    return failed == 0 ? 0 : 1;
}
