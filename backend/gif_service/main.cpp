// halvio-gif-service: serves the stickers of StickerCatalog on 127.0.0.1 with the search,
// trending and media addresses of the hosted GIF service, behind an API key of its own.
#include "backend/gif_service/sticker_catalog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUrlQuery>

using namespace halvio::gifservice;

namespace {

// Returns true only when the file is complete and in place. A folder that could not be made is not
// reported by mkpath's line but shows up as a failed open.
bool writePrivateFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           f.write(bytes) >= 0 && f.commit();
}

// The key lives in the data folder, made once at random; it is never printed.
QString loadOrCreateKey(const QString& dataDir) {
    const QString path = dataDir + QStringLiteral("/api_key");
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QString key = QString::fromLatin1(f.readAll()).trimmed();
        // A blank key file counts as none and is replaced below; otherwise the same key serves
        // across restarts, so clients configured earlier keep working.
        if (!key.isEmpty())
            return key;
    }
    QByteArray raw(24, Qt::Uninitialized);
    // Filled in 32-bit words: 24 bytes are six of them, and the size must stay a multiple of four.
    // The system generator draws on the operating system's randomness, and toHex makes a key of 48
    // characters.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data() + raw.size()));
    const QString key = QString::fromLatin1(raw.toHex());
    // A key that cannot be stored is not used, since the next start would make a different one;
    // the empty result makes main exit with 2.
    if (!writePrivateFile(path, key.toLatin1()))
        return {};
    return key;
}

// The status is given twice, as the HTTP code and inside meta, next to an empty data list, so a
// client can read an error with the same structure as a result.
QHttpServerResponse metaError(int status, const char* msg) {
    const QJsonObject body{
        {QStringLiteral("data"), QJsonArray()},
        {QStringLiteral("meta"), QJsonObject{{QStringLiteral("status"), status},
                                             {QStringLiteral("msg"), QLatin1String(msg)}}}};
    return QHttpServerResponse(body, static_cast<QHttpServerResponse::StatusCode>(status));
}

// Out-of-range numbers are pulled to the nearest bound, while missing or unreadable ones take the
// fallback: for the limit below, 99 becomes 50, 0 becomes 1 and "x" becomes 25.
int intParam(const QUrlQuery& q, const char* name, int fallback, int lo, int hi) {
    bool ok = false;
    const int v = q.queryItemValue(QLatin1String(name)).toInt(&ok);
    return ok ? std::clamp(v, lo, hi) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvio-gif-service"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Local stand-in of the GIF and sticker service."));
    cli.addHelpOption();
    const QCommandLineOption dataDirOpt(QStringLiteral("data-dir"),
                                        QStringLiteral("Folder that keeps the API key."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("HTTP port on 127.0.0.1 (0 = any free one)."),
                                     QStringLiteral("PORT"), QStringLiteral("54330"));
    const QCommandLineOption configOpt(
        QStringLiteral("write-client-config"),
        QStringLiteral("Write {url, api_key, local} for the application once serving."),
        QStringLiteral("FILE"));
    cli.addOptions({dataDirOpt, portOpt, configOpt});
    cli.process(app);

    // There is no default folder, so a start without this option ends with 1 before a key is made.
    if (!cli.isSet(dataDirOpt)) {
        qCritical("--data-dir is required");
        return 1;
    }
    const QString apiKey = loadOrCreateKey(cli.value(dataDirOpt));
    if (apiKey.isEmpty()) {
        qCritical("cannot keep the API key in the data folder");
        return 2;
    }

    const StickerCatalog catalog;
    QHttpServer server;
    // Known only after listen, yet the listing handler needs it. It is captured by reference and
    // read per request, and requests are handled in app.exec, after it has been set; a capture by
    // value would keep the empty text.
    QString baseUrl;

    // Serves both listing routes. The key is compared before anything is searched. Trending is a
    // search with an empty text, whatever q the request carries, and offset and limit then cut one
    // page out of the result.
    auto listing = [&](const QHttpServerRequest& req, bool trending) {
        const QUrlQuery q = req.query();
        if (q.queryItemValue(QStringLiteral("api_key")) != apiKey)
            return metaError(401, "Unauthorized");
        const QString text =
            trending ? QString() : q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        const int limit = intParam(q, "limit", 25, 1, 50);
        const int offset = intParam(q, "offset", 0, 0, 4999);
        return QHttpServerResponse(
            StickerCatalog::page(catalog.search(text), offset, limit, baseUrl));
    };
    server.route(QStringLiteral("/v1/stickers/search"),
                 [&](const QHttpServerRequest& req) { return listing(req, false); });
    server.route(QStringLiteral("/v1/stickers/trending"),
                 [&](const QHttpServerRequest& req) { return listing(req, true); });
    // The two path parts are the sticker's id and a file name; the name without its four-character
    // ".png" ending is what the catalog is asked for, so "small.png" looks up "small". Another
    // ending or empty bytes gives a 404.
    server.route(QStringLiteral("/media/<arg>/<arg>"), [&](const QString& id, const QString& file) {
        if (!file.endsWith(QLatin1String(".png")))
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        const QByteArray bytes = catalog.media(id, file.chopped(4));
        if (bytes.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("image/png"), bytes);
    });
    server.route(QStringLiteral("/health"), [] {
        return QHttpServerResponse(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}});
    });

    const quint16 port =
        server.listen(QHostAddress::LocalHost, quint16(cli.value(portOpt).toUInt()));
    // listen reports the bound port, and 0 means failure. With option 0 the system picks a port,
    // so the address below is built from this result and not from the option.
    if (port == 0) {
        qCritical("cannot listen on the port");
        return 4;
    }
    baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // Comes after listen, so the file names a port that is already open. It carries the API key,
    // which is why it is written with owner-only permissions; if that fails the service exits with
    // 3 instead of running without its client knowing the key.
    if (cli.isSet(configOpt)) {
        const QJsonObject config{{QStringLiteral("url"), baseUrl},
                                 {QStringLiteral("api_key"), apiKey},
                                 {QStringLiteral("local"), true}};
        if (!writePrivateFile(cli.value(configOpt), QJsonDocument(config).toJson())) {
            qCritical("cannot write the client configuration");
            return 3;
        }
    }
    qInfo("halvio-gif-service on %s", qPrintable(baseUrl));
    return app.exec();
}
