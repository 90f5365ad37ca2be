#include "tests/support/test_registry.h"

#include "tests/support/signed_in_client.h"

#include <QTest>

#include <map>
#include <string>

namespace halvio::test {

namespace {

std::map<std::string, TestFactory>& registeredTests() {
    static std::map<std::string, TestFactory> tests;
    return tests;
}

} // namespace

bool registerTest(const char* name, TestFactory factory) {
    registeredTests().emplace(name, std::move(factory));
    return true;
}

int runRegisteredTests(int argc, char** argv) {
    int failed = 0;
    for (const auto& [name, factory] : registeredTests()) {
        const auto test = factory();
        if (QTest::qExec(test.get(), argc, argv) != 0)
            ++failed;
    }
    // What the last tests left on the wire of the process's client ends before the program does.
    settleProcessClient();
    return failed;
}

} // namespace halvio::test
