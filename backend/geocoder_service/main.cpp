// halvio-geocoder-service: answers GET /search in the "jsonv2" form from PlaceTable on
// 127.0.0.1. Tests reach its faults through a prefix of the address:
//   /late/<ms>/search     the answer after <ms> milliseconds (at most 30 s)
//   /status/<code>/search that status and no places
//   /broken/<kind>/search text (no JSON), object (no list), huge (50 MB), badlat (one hit
//                         whose "lat" is no number, then good ones)
// A request without a User-Agent or the "jsonv2" form is refused, as the hosted one does.
#include "backend/geocoder_service/place_table.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

using halvio::geocoderservice::PlaceTable;

namespace {

// Bytes a request may send without finishing its head; past this it gets a 431 instead of growing
// the buffer further.
constexpr qsizetype kMaxHead = 16 * 1024;

// The permissions are narrowed before the first byte is written, so the content is not exposed
// meanwhile. QSaveFile writes to a temporary file and puts it in place on commit; when an earlier
// step fails, the chain stops, commit is not reached and an existing file stays as it was.
bool writePrivateFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) &&
           f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           f.write(bytes) >= 0 && f.commit();
}

// Kept an aggregate so that answer can return brace lists: {404, body} leaves the delay at 0.
struct Answer {
    int status = 200;
    QByteArray body;
    int delayMs = 0;
};

// Codes without a phrase of their own, such as 405, 431 or one asked for through /status, get a
// filler; clients go by the number.
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Content-Length counts the bytes of the body, not characters, which matters for Arabic names.
// disconnectFromHost lets the queued bytes go out before closing, so the large body is not cut
// off.
void send(QTcpSocket* socket, const Answer& a) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) +
                      "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    socket->write(a.body);
    socket->disconnectFromHost();
}

QByteArray placesBody(const QUrlQuery& q) {
    bool ok = false;
    // toInt sets ok before the last statement reads it: "0" becomes 1, "80" becomes 50, while a
    // missing or non-numeric limit clears ok and yields 10.
    const int limit = std::clamp(q.queryItemValue(QStringLiteral("limit")).toInt(&ok), 1, 50);
    const QString text = q.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    return QJsonDocument(PlaceTable::search(text, ok ? limit : 10)).toJson(QJsonDocument::Compact);
}

// Picks the answer without touching the socket. The order of the checks matters: /health is
// settled before the User-Agent and format checks, while the fault addresses come after them, so a
// test must send a well-formed request to reach its fault.
Answer answer(const QByteArray& method, const QByteArray& target, const QByteArray& userAgent) {
    if (method != "GET")
        return {405, R"({"error":"only GET"})"};
    const QUrl url(QString::fromLatin1(target));
    const QStringList parts = url.path().split(u'/', Qt::SkipEmptyParts);
    if (parts == QStringList{QStringLiteral("health")})
        return {200, R"({"status":"ok"})"};
    // The path "/late/500/search" splits into three parts and "/search" into one; "/late/search"
    // has two and is not found.
    if (parts.isEmpty() || parts.last() != QLatin1String("search") ||
        (parts.size() != 1 && parts.size() != 3))
        return {404, R"({"error":"not found"})"};
    const QUrlQuery q(url);
    if (userAgent.trimmed().isEmpty())
        return {403, R"({"error":"a User-Agent naming the application is required"})"};
    if (q.queryItemValue(QStringLiteral("format")) != QLatin1String("jsonv2"))
        return {400, R"({"error":"format must be jsonv2"})"};
    if (parts.size() == 1)
        return {200, placesBody(q)};
    const QString mode = parts.at(0);
    const QString arg = parts.at(1);
    // An argument that is no number reads as 0 and is answered at once; 45000 is cut to 30000.
    if (mode == QLatin1String("late"))
        return {200, placesBody(q), std::clamp(arg.toInt(), 0, 30000)};
    if (mode == QLatin1String("status")) {
        // Codes from 200 to 599 are passed through; others, such as 99 or a word that reads as 0,
        // become 500.
        const int code = arg.toInt();
        return {code >= 200 && code < 600 ? code : 500, R"({"error":"as asked"})"};
    }
    if (mode == QLatin1String("broken")) {
        if (arg == QLatin1String("text"))
            return {200, "<html>not the answer</html>"};
        if (arg == QLatin1String("object"))
            return {200, R"({"lat":"1","lon":"2"})"};
        // 52,428,800 blanks between brackets are still a valid empty JSON list, so what this tries
        // is the client's handling of size, not of syntax.
        if (arg == QLatin1String("huge"))
            return {200, '[' + QByteArray(50 * 1024 * 1024, ' ') + ']'};
        if (arg == QLatin1String("badlat")) {
            // The hits end up as the bad one, Riyadh, Jeddah, so a client that gives up at the
            // first bad entry loses two good ones.
            QJsonArray hits = PlaceTable::search(QStringLiteral("riyadh"), 1);
            hits.prepend(QJsonObject{{QStringLiteral("lat"), QStringLiteral("abc")},
                                     {QStringLiteral("lon"), QStringLiteral("46.1")},
                                     {QStringLiteral("display_name"), QStringLiteral("bad")}});
            for (const QJsonValue& v : PlaceTable::search(QStringLiteral("jeddah"), 1))
                hits.append(v);
            return {200, QJsonDocument(hits).toJson(QJsonDocument::Compact)};
        }
    }
    // Reached by an unknown mode and also by an unknown kind under /broken.
    return {404, R"({"error":"no such fault"})"};
}

// One request per connection: the head is read, answered (now or later) and the connection
// closed.
void serve(QTcpSocket* socket) {
    // Shared with the readyRead handler, since a head may arrive in several pieces; it is freed
    // when the socket and its connections go.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
        // Once the blank line is in the buffer, later bytes such as a body or a second request are
        // ignored, which keeps it to one answer per connection.
        if (buffer->contains("\r\n\r\n"))
            return; // answered already
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->size() > kMaxHead)
                send(socket, {431, R"({"error":"head too large"})"});
            return;
        }
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // value() gives an empty array where a part is missing, so a garbled request line has no
        // "GET" and ends in a 405 rather than an out-of-range access.
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        QByteArray agent;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            // Header names are compared without regard to case, and only the first colon splits
            // the line, so a value may hold colons itself. If the header is repeated, the last one
            // counts.
            if (colon > 0 && line.left(colon).trimmed().toLower() == "user-agent")
                agent = line.mid(colon + 1).trimmed();
        }
        const Answer a = answer(request.value(0), request.value(1), agent);
        if (a.delayMs <= 0) {
            send(socket, a);
            return;
        }
        QPointer<QTcpSocket> later{socket};
        // With the socket as context the timer is dropped when the socket is destroyed; the state
        // check covers a client that hung up but whose socket is not deleted yet.
        QTimer::singleShot(a.delayMs, socket, [later, a] {
            if (later && later->state() == QAbstractSocket::ConnectedState)
                send(later, a);
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvio-geocoder-service"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Local stand-in of the place-search service."));
    cli.addHelpOption();
    const QCommandLineOption portOpt(QStringLiteral("port"),
                                     QStringLiteral("HTTP port on 127.0.0.1 (0 = any free one)."),
                                     QStringLiteral("PORT"), QStringLiteral("54331"));
    const QCommandLineOption configOpt(
        QStringLiteral("write-client-config"),
        QStringLiteral("Write {url, user_agent, local} for the application once serving."),
        QStringLiteral("FILE"));
    cli.addOptions({portOpt, configOpt});
    cli.process(app);

    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            serve(socket);
    });
    if (!server.listen(QHostAddress::LocalHost, quint16(cli.value(portOpt).toUInt()))) {
        qCritical("cannot listen on the port");
        return 4;
    }
    // Asks the server for the port, because with option 0 the system has chosen it.
    const QString baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    // Written only after listen succeeded, so whoever waits for this file finds a port that
    // already accepts connections.
    if (cli.isSet(configOpt)) {
        const QJsonObject config{
            {QStringLiteral("url"), baseUrl},
            {QStringLiteral("user_agent"), QStringLiteral("Halvio/1.0 (desktop; local)")},
            {QStringLiteral("local"), true}};
        if (!writePrivateFile(cli.value(configOpt), QJsonDocument(config).toJson())) {
            qCritical("cannot write the client configuration");
            return 3;
        }
    }
    qInfo("halvio-geocoder-service on %s", qPrintable(baseUrl));
    return app.exec();
}
