#include "tests/support/test_registry.h"

#include <QCoreApplication>

// Every registered test class of this folder, against the fixture's backend.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return halvio::test::runRegisteredTests(argc, argv);
}
