#pragma once

#include <QObject>

#include <functional>
#include <memory>

// One executable per area runs many Qt Test classes. Each test file registers its class:
//
//     HALVIO_REGISTER_TEST(SerialQueueTest)
//
// and the area's main calls runRegisteredTests(argc, argv) after creating the application.
// Registered classes run in name order, each in a fresh object; the exit code counts the
// classes that failed.
namespace halvio::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

bool registerTest(const char* name, TestFactory factory);
int runRegisteredTests(int argc, char** argv);

} // namespace halvio::test

#define HALVIO_REGISTER_TEST(Class)                                                                \
    namespace {                                                                                    \
    const bool halvioRegistered##Class = ::halvio::test::registerTest(                             \
        #Class, [] { return std::unique_ptr<QObject>(std::make_unique<Class>()); });               \
    }
