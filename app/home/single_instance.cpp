#include "app/home/single_instance.h"

#include "app/home/deep_link_service.h"
#include "app/home/home_logging.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// A hand-over is a few links; anything larger is not one of ours.
constexpr qint64 kMaxMessageBytes = 64 * 1024;
constexpr int kMaxLinks = 16;

// A folder nobody but this user can enter (not a link, owned by the user, no rights for group or
// others): a socket made in it is out of others' reach from the start.
bool onlyUserEnters(const QString& folder) {
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
#else
    Q_UNUSED(folder);
    return false;
#endif
}
} // namespace

QString SingleInstance::defaultServerName() {
#ifdef Q_OS_WIN
    return u"halvio-"_s + qEnvironmentVariable("USERNAME");
#else
    // The runtime folder belongs to the user alone (mode 0700), so nobody else can put a socket
    // of the same name there first.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(dir).filePath(u"halvio-single-instance"_s);
#endif
}

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent)
    , m_name(std::move(serverName)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::sendToRunning(const QStringList& links, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << links.mid(0, kMaxLinks);
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint32(payload.size());
    }
    message += payload;
    socket.write(message);
    const bool written = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

bool SingleInstance::listen() {
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    // Only this user may hand links over. In the user's own folder the folder already keeps
    // others out; elsewhere Qt makes the socket in a private folder of its own and moves it into
    // place, which costs the start about 2 ms. Qt makes a name that is not a path in the
    // temporary folder, so that is the folder judged then.
    const QString socketPath = m_name.startsWith(u'/') ? m_name : QDir::tempPath() + u'/' + m_name;
    if (!onlyUserEnters(QFileInfo(socketPath).absolutePath()))
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    const auto listenUserOnly = [this] {
        if (!m_server->listen(m_name))
            return false;
        // The socket itself user-only too, should the folder's rights change later.
        QFile::setPermissions(m_server->fullServerName(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    };
    if (listenUserOnly())
        return true;
    // Nobody answered on it (sendToRunning came first), so it is a stale socket.
    QLocalServer::removeServer(m_name);
    if (listenUserOnly())
        return true;
    qCWarning(lcSingleInstance) << "cannot listen:" << m_server->errorString();
    return false;
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->property("halvio_done").toBool())
                return;
            const QByteArray buffered = socket->peek(socket->bytesAvailable());
            if (buffered.size() < 4)
                return;
            QDataStream head(buffered);
            head.setVersion(QDataStream::Qt_6_4);
            quint32 size = 0;
            head >> size;
            if (size > kMaxMessageBytes) {
                socket->setProperty("halvio_done", true);
                socket->abort();
                return;
            }
            if (buffered.size() < qsizetype(4 + size))
                return;
            socket->read(4);
            const QByteArray payload = socket->read(size);
            socket->setProperty("halvio_done", true);
            QDataStream in(payload);
            in.setVersion(QDataStream::Qt_6_4);
            QStringList links;
            in >> links;
            if (in.status() != QDataStream::Ok) {
                qCDebug(lcSingleInstance) << "unreadable hand-over dropped";
                socket->disconnectFromServer();
                return;
            }
            socket->disconnectFromServer();
            Q_EMIT activated(links.mid(0, kMaxLinks));
        });
        // Data may have arrived with the connection.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, &QLocalSocket::readyRead, Qt::QueuedConnection);
    }
}

bool handOverOrServe(QApplication& app, const QStringList& args) {
    auto* instance = new SingleInstance(SingleInstance::defaultServerName(), &app);
    if (instance->sendToRunning(args)) {
        delete instance;
        return true;
    }
    instance->listen();
    DeepLinkService::instance().setInitialLink(DeepLinkService::linkFromArguments(args));
    QObject::connect(instance, &SingleInstance::activated, &app, [](const QStringList& links) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(w)) {
                if (w->isMinimized())
                    w->showNormal();
                w->show();
                w->raise();
                w->activateWindow();
                break;
            }
        }
        if (auto link = DeepLinkService::linkFromArguments(links))
            DeepLinkService::instance().deliver(*link);
    });
    return false;
}

} // namespace halvio
