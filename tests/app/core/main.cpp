#include "tests/app/core/backend_session.h"
#include "tests/app/core/core_tests.h"

#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <memory>

namespace halvio::test {
std::vector<TestFactory>& coreTests() {
    static std::vector<TestFactory> list;
    return list;
}
} // namespace halvio::test

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvio-test"));
    QApplication::setOrganizationName(QStringLiteral("halvio"));
    // Stores of the tests stay apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    // The process's one backend client, on the fixture's backend when one runs; the session
    // tests fail without it.
    halvio::test::setUpSessionBackend();
    int failed = 0;
    for (const auto& make : halvio::test::coreTests()) {
        std::unique_ptr<QObject> t(make());
        failed += QTest::qExec(t.get(), argc, argv);
    }
    // What the last tests left on the wire of the process's client ends before the program does.
    if (auto* client = halvio::supabase::SupabaseClient::instance())
        halvio::test::settleClient(*client);
    return failed == 0 ? 0 : 1;
}
