/*
 * Runs the test suites one after another in a single process and reduces their results to one exit
 * code.
 */
#include <QApplication>
#include <QStandardPaths>

int runTextEncodingTests(int argc, char** argv);
int runSafeLinkTests(int argc, char** argv);
int runBodyTextTests(int argc, char** argv);
int runBodyMediaTests(int argc, char** argv);
int runBodySharedTests(int argc, char** argv);
int runBodyGalleryTests(int argc, char** argv);
int runLiveBodyTests(int argc, char** argv);

int main(int argc, char** argv) {
    // Set before any suite runs, so that standard paths resolve to test locations instead of the
    // user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    int failed = 0;
    failed += runTextEncodingTests(argc, argv);
    failed += runSafeLinkTests(argc, argv);
    failed += runBodyTextTests(argc, argv);
    failed += runBodyMediaTests(argc, argv);
    failed += runBodySharedTests(argc, argv);
    failed += runLiveBodyTests(argc, argv);
    failed += runBodyGalleryTests(argc, argv);
    // Where exit codes keep eight bits, a raw sum of 256 would read as 0.
    return failed == 0 ? 0 : 1;
}
