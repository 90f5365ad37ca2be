#include <QTest>

class IntegrationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeholder() { QSKIP("being written"); }
};

QTEST_GUILESS_MAIN(IntegrationTest)
#include "integration_test.moc"
