// halvio-tools-service: the stand-in of the Quran and prayer-times services on 127.0.0.1; with
// --write-client-config it writes the client's settings file once it listens.
#include "backend/tools_service/tools_stand_in.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

// Starts the local service, optionally writes the settings a client needs to reach it, then serves
// until the process ends. Listening comes first because the settings contain the port actually
// bound, which with port 0 is known only afterwards. The settings file therefore also tells a
// waiting script that the service is up. Requests are answered on the service's own thread, while
// this one runs the event loop. Failing to listen or to write the file ends the program with 1.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvio-tools-service"));
    QCommandLineParser cli;
    cli.setApplicationDescription(
        QStringLiteral("Local stand-in of the Quran and prayer-times services."));
    cli.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("HTTP port on 127.0.0.1 (0 = any free one)."),
                                     QStringLiteral("PORT"), QStringLiteral("54332"));
    const QCommandLineOption configOpt(QStringLiteral("write-client-config"),
                                       QStringLiteral("Write the client settings file here."),
                                       QStringLiteral("FILE"));
    cli.addOption(portOpt);
    cli.addOption(configOpt);
    cli.process(app);
    halvio::toolsservice::ToolsStandIn standIn;
    if (!standIn.listen(quint16(cli.value(portOpt).toUInt()))) {
        qCritical("halvio-tools-service: cannot listen");
        return 1;
    }
    if (cli.isSet(configOpt)) {
        const QString path = cli.value(configOpt);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(QJsonDocument(standIn.clientSettings()).toJson()) < 0 || !f.commit()) {
            qCritical("halvio-tools-service: cannot write the client settings");
            return 1;
        }
    }
    return app.exec();
}
