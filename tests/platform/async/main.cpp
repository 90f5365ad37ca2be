/*
 * Runs the registered tests, or, when --resolve-then-leave comes first, resolveThenLeave(), which
 * must precede the QCoreApplication because it creates its own.
 */
#include "tests/support/test_registry.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace halvio::test {
int resolveThenLeave(int argc, char** argv);
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], "--resolve-then-leave") == 0)
        return halvio::test::resolveThenLeave(argc, argv);
    QCoreApplication app(argc, argv);
    return halvio::test::runRegisteredTests(argc, argv);
}
