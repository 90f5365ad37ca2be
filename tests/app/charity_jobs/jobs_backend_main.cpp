#include "app/core/app_theme.h"
#include "platform/store/secure_store.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"

#include <QApplication>
#include <QStandardPaths>

// Every registered jobs test class against the fixture's backend, on the offscreen platform.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    const int result = halvio::test::runRegisteredTests(argc, argv);
    halvio::test::settleProcessClient();
    return result;
}
