/*
 * Hands the command line to the registered tests under one QApplication.
 */
#include "tests/support/test_registry.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return halvio::test::runRegisteredTests(argc, argv);
}
