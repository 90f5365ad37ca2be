/*
 * Runs two QtTest suites one after the other under a single QCoreApplication.
 */
#include "tests/app/posts/post_model_test.h"
#include "tests/app/posts/posts_api_test.h"

#include <QCoreApplication>
#include <QtTest/QTest>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        PostModelTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        PostsApiTest t;
        // OR keeps an earlier failure: 2, then 0, still returns 2.
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
