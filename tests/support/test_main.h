#pragma once

#include "tests/support/signed_in_client.h"

#include <QApplication>
#include <QTest>

// QTEST_MAIN for a suite that uses the process's backend client: once its class has run and is
// gone, what it left on that client's wire is waited out. A program that ends with a request
// still on its way leaves Qt's network thread objects behind, which the leak checker reports.
//
//     HALVIO_TEST_MAIN(halvio::ProfilePageTest)
#define HALVIO_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char* argv[]) {                                                             \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        int result = 0;                                                                            \
        {                                                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            result = QTest::qExec(&tc, argc, argv);                                                \
        }                                                                                          \
        ::halvio::test::settleProcessClient();                                                     \
        return result;                                                                             \
    }
