#pragma once

#include <QObject>
#include <functional>
#include <vector>

// Test classes of this executable register themselves; main runs each in turn.
namespace halvio::test {

using TestFactory = std::function<QObject*()>;
std::vector<TestFactory>& coreTests();

struct RegisterCoreTest {
    explicit RegisterCoreTest(TestFactory f) { coreTests().push_back(std::move(f)); }
};

} // namespace halvio::test

#define HALVIO_CORE_TEST(Class)                                                                    \
    static const halvio::test::RegisterCoreTest register_##Class([] { return new Class; });
