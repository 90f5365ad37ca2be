/*
 * Runs the storage test classes one after another in a single process, each created by its factory
 * function, and merges their results into one exit code.
 */
#include <QCoreApplication>
#include <QTest>

#include <memory>

QObject* makeStorageUnitsTest();
QObject* makeStorageApiTest();
QObject* makeStorageAttacksTest();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    for (auto make : {makeStorageUnitsTest, makeStorageApiTest, makeStorageAttacksTest}) {
        std::unique_ptr<QObject> test(make());
        // qExec() returns non-zero on failure, and OR-ing keeps an earlier failure when later
        // classes pass.
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
