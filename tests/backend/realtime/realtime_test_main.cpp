/*
 * Runs the four realtime test objects in turn under one QCoreApplication and ORs their exit codes,
 * so one failing object does not stop the rest.
 */
#include <QCoreApplication>
#include <QTest>

#include <memory>

QObject* makeRealtimeUnitsTest();
QObject* makeRealtimeApiTest();
QObject* makeRealtimeAttacksTest();
QObject* makeWebSocketCodecTest();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    for (auto make : {makeRealtimeUnitsTest, makeWebSocketCodecTest, makeRealtimeApiTest,
                      makeRealtimeAttacksTest}) {
        std::unique_ptr<QObject> test(make());
        status |= QTest::qExec(test.get(), argc, argv);
    }
    return status;
}
