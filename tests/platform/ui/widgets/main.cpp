/*
 * Runs the widget test classes one after another under a single QApplication and returns how many
 * of them had failures. They share that application and the same command line.
 */
#include <QApplication>
#include <QStandardPaths>
#include <QTest>

// One executable for the widget tests; each file contributes one Qt Test class.
int runNavigatorTest(int argc, char** argv);
int runModalTest(int argc, char** argv);
int runSnackBarTest(int argc, char** argv);
int runLazyListTest(int argc, char** argv);
int runNetworkImageTest(int argc, char** argv);
int runLookTest(int argc, char** argv);
int runWaitForTest(int argc, char** argv);
int runTabSwipeTest(int argc, char** argv);
int runInterfaceThreadPaintingTest(int argc, char** argv);
int runFontMatchCacheTest(int argc, char** argv);
int runFirstPaintWatcherTest(int argc, char** argv);
int runFontQuestionCacheTest(int argc, char** argv);
int runMeasuredLabelTest(int argc, char** argv);
int runFontConfigurationTest(int argc, char** argv);
int runFormFieldsTest(int argc, char** argv);
int runLineCapTest(int argc, char** argv);

int main(int argc, char** argv) {
    // Standard paths lead to test locations from here on, so it is set before the application and
    // the tests can ask for them.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    int failures = 0;
    // A class counts once however many of its cases fail, which keeps the exit code between 0 and
    // 16; raw counts could add up to 256, which an eight-bit exit status shows as 0.
    for (auto run :
         {runNavigatorTest, runModalTest, runSnackBarTest, runLazyListTest, runNetworkImageTest,
          runLookTest, runWaitForTest, runTabSwipeTest, runInterfaceThreadPaintingTest,
          runFontMatchCacheTest, runFirstPaintWatcherTest, runFontQuestionCacheTest,
          runMeasuredLabelTest, runFontConfigurationTest, runFormFieldsTest, runLineCapTest})
        failures += run(argc, argv) != 0 ? 1 : 0;
    return failures;
}
