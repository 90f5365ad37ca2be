#include "tests/support/test_registry.h"

#include <QCoreApplication>

// The client against the fixture's backend: every registered test class of this folder.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return halvio::test::runRegisteredTests(argc, argv);
}
