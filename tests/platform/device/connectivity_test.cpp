/*
 * Checks that Connectivity reports a new network interface at once, by running this same program a
 * second time inside a fresh network namespace. The test starts the copy through unshare with an
 * environment variable set, and main sends that copy to runProbe instead of the tests. The probe
 * prints the kinds it sees before and after adding interfaces, and the test reads its verdict from
 * those lines.
 */
#include "platform/device/connectivity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>

using namespace halvio;
using namespace Qt::StringLiterals;

namespace {

// Run inside a network namespace of its own (no interface up but loopback): brings a pair of
// virtual ethernet interfaces up right after listening and prints when the change was heard.
int runProbe(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Connectivity& connectivity = Connectivity::instance();
    QElapsedTimer clock;
    QObject::connect(&connectivity, &Connectivity::connectivityChanged, &app,
                     [&](const QStringList& kinds) {
                         std::printf("changed %lld %s\n", static_cast<long long>(clock.elapsed()),
                                     qPrintable(kinds.join(u',')));
                         std::fflush(stdout);
                         QCoreApplication::exit(0);
                     });
    // Printed before anything can fail, so the parent can tell a probe that ran from an unshare
    // that was refused.
    std::printf("before %s\n", qPrintable(connectivity.currentKinds().join(u',')));
    QString ip = QStandardPaths::findExecutable(u"ip"_s);
    // The tool often sits in an sbin folder that an ordinary user's PATH leaves out.
    if (ip.isEmpty())
        ip = QStandardPaths::findExecutable(u"ip"_s, {u"/usr/sbin"_s, u"/sbin"_s});
    // Started before the commands, so the printed time includes running them.
    clock.start();
    // Both ends are brought up, since a veth interface has a carrier only when its peer is up too.
    const QList<QStringList> steps = {{u"link"_s, u"add"_s, u"halvio0"_s, u"type"_s, u"veth"_s,
                                       u"peer"_s, u"name"_s, u"halvio1"_s},
                                      {u"link"_s, u"set"_s, u"halvio0"_s, u"up"_s},
                                      {u"link"_s, u"set"_s, u"halvio1"_s, u"up"_s}};
    for (const QStringList& step : steps) {
        if (ip.isEmpty() || QProcess::execute(ip, step) != 0) {
            std::printf("no-interfaces\n");
            return 3;
        }
    }
    // Well before a check every few seconds would have looked.
    QTimer::singleShot(2000, &app, [] {
        std::printf("not heard\n");
        std::fflush(stdout);
        QCoreApplication::exit(2);
    });
    return app.exec();
}

} // namespace

class ConnectivityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anInterfaceThatComesUpIsHeardAtOnce() {
        const QString unshare = QStandardPaths::findExecutable(u"unshare"_s);
        if (unshare.isEmpty())
            QSKIP("no unshare here");
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HALVIO_CONNECTIVITY_PROBE"_s, u"1"_s);
        probe.setProcessEnvironment(env);
        // The -n gives the child its own network namespace, and -- ends unshare's options before
        // the program's path.
        probe.start(unshare, {u"-n"_s, u"--"_s, QCoreApplication::applicationFilePath()});
        QVERIFY(probe.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
        if (!out.startsWith(u"before"_s) || out.contains(u"no-interfaces"_s))
            QSKIP("no network namespace of its own here (needs the right to make one)");
        QVERIFY2(out.startsWith(u"before none\n"_s), qPrintable(out));
        // A heard change ends in a line such as "changed 40 ethernet", three words; "not heard"
        // splits into two and fails the check.
        const QStringList last = out.trimmed().split(u'\n').last().split(u' ');
        QVERIFY2(last.size() == 3 && last[0] == u"changed"_s, qPrintable(out));
        QCOMPARE(last[2], u"ethernet"_s);
    }
};

int main(int argc, char** argv) {
    // Decided before any application object exists, because runProbe makes its own and a process
    // may have only one.
    if (qEnvironmentVariableIntValue("HALVIO_CONNECTIVITY_PROBE") == 1)
        return runProbe(argc, argv);
    QCoreApplication app(argc, argv);
    ConnectivityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "connectivity_test.moc"
