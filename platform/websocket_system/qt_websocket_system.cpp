/*
 * Wraps a QWebSocket in the callback-based Link interface. A link creates its own socket, connects
 * the socket's signals to the callbacks it was given, and passes commands and state queries
 * straight to the socket. The callbacks live in a block shared between the link and the signal
 * connections, because a callback may destroy the very link that reports to it. The exported
 * function at the end hands out a new system object through a C symbol.
 */
#include "platform/websocket_system/qt_websocket_system.h"

#include <QWebSocket>

#include <type_traits>

namespace halvio::supabase {

namespace {

class QtWebSocketLink : public WebSocketSystem::Link {
public:
    explicit QtWebSocketLink(Events events)
        : m_shared(std::make_shared<Shared>(Shared{std::move(events)}))
        , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest)) {
        forward(&QWebSocket::connected, &Events::connected);
        forward(&QWebSocket::disconnected, &Events::disconnected);
        forward(&QWebSocket::textMessageReceived, &Events::textMessage);
        forward(&QWebSocket::binaryMessageReceived, &Events::binaryMessage);
        QObject::connect(m_socket,
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
                         &QWebSocket::errorOccurred,
#else
                         qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
#endif
                         &m_receiver, [shared = m_shared, socket = m_socket] {
                             // Captures the shared block and the socket instead of the link, which
                             // a callback may destroy. The text is read when the signal fires, so
                             // it describes the error just raised.
                             deliver(shared, &Events::error, socket->errorString());
                         });
    }

    ~QtWebSocketLink() override {
        // The owner is going: nothing it hears of the socket's last signals, and the
        // connection breaks without a close frame.
        QObject::disconnect(m_socket, nullptr, &m_receiver, nullptr);
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
        // Destroyed from within one of the socket's signals, the socket is still at work
        // further up the stack: it goes once that is over.
        if (m_shared->delivering > 0)
            m_socket->deleteLater();
        else
            delete m_socket;
    }

    void open(const QUrl& url) override {
        m_socket->open(url);
    }
    void close(int code, const QString& reason) override {
        m_socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
    }
    void abort() override {
        m_socket->abort();
    }
    void sendText(const QString& text) override {
        m_socket->sendTextMessage(text);
    }
    void sendBinary(const QByteArray& data) override {
        m_socket->sendBinaryMessage(data);
    }
    State state() const override {
        switch (m_socket->state()) {
        case QAbstractSocket::UnconnectedState:
            return State::Unconnected;
        case QAbstractSocket::ConnectedState:
            return State::Connected;
        case QAbstractSocket::ClosingState:
            return State::Closing;
        // Host lookup and the other states before the connection is up are reported as Connecting.
        default:
            return State::Connecting;
        }
    }
    int closeCode() const override {
        return static_cast<int>(m_socket->closeCode());
    }

private:
    // Outlives the link while a callback runs, which may destroy the link.
    struct Shared {
        Events events;
        // Number of callbacks now on the stack. It is a count because a callback can trigger
        // another signal before it returns; the destructor deletes the socket directly at zero
        // alone.
        int delivering = 0;
    };

    // Takes the block by value: this copy keeps the running callback and the counter alive even if
    // the callback deletes the link. The argument types come from the callback's signature.
    template <typename... Args>
    static void deliver(std::shared_ptr<Shared> shared,
                        std::function<void(Args...)> Events::*callback,
                        const std::remove_cvref_t<Args>&... args) {
        const std::function<void(Args...)>& call = shared->events.*callback;
        if (!call)
            return;
        ++shared->delivering;
        call(args...);
        --shared->delivering;
    }

    // Signal and callback types are deduced separately, so they may differ as long as the signal's
    // arguments convert to the callback's.
    template <typename... SignalArgs, typename... Args>
    void forward(void (QWebSocket::*signal)(SignalArgs...),
                 std::function<void(Args...)> Events::*callback) {
        QObject::connect(m_socket, signal, &m_receiver,
                         [shared = m_shared, callback](const std::remove_cvref_t<Args>&... args) {
                             deliver(shared, callback, args...);
                         });
    }

    std::shared_ptr<Shared> m_shared;
    QWebSocket* m_socket;
    QObject m_receiver; // the context of the connections to the socket
};

} // namespace

std::unique_ptr<WebSocketSystem::Link> QtWebSocketSystem::createLink(Link::Events events) {
    return std::make_unique<QtWebSocketLink>(std::move(events));
}

} // namespace halvio::supabase

// C linkage keeps the symbol name unmangled, so it can be looked up by name. The object comes from
// a plain new, so the receiver has to delete it.
extern "C" Q_DECL_EXPORT halvio::supabase::WebSocketSystem* halvio_websocket_system() {
    return new halvio::supabase::QtWebSocketSystem;
}
