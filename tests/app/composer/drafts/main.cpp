/*
 * Runs the registered tests, or lists one user's drafts when started with the child flag and a
 * user id.
 */
#include "tests/app/composer/drafts/drafts_child.h"
#include "tests/support/test_registry.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc >= 3 && QString::fromLocal8Bit(argv[1]) == halvio::test::kDraftsChildFlag)
        return halvio::test::runDraftsChild(QString::fromLocal8Bit(argv[2]));
    return halvio::test::runRegisteredTests(argc, argv);
}
