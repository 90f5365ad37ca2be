#include "tests/app/core/core_tests.h"

#include <QApplication>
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
    int failed = 0;
    for (const auto& make : halvio::test::coreTests()) {
        std::unique_ptr<QObject> t(make());
        failed += QTest::qExec(t.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
