#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace halvio::supabase {

// WebSocket connections, made by Qt WebSockets. The part that speaks to it is a module of its own
// (platform/websocket_system), loaded with the first link, that is when the realtime client first
// connects: the program starts without the WebSockets library. Without the module every link
// fails as it opens, as a connection to an unreachable server does.
class WebSocketSystem {
public:
    // One socket. Its owner hears of it through the callbacks it passed in, which may also come
    // from within close() and abort(); none is called once the link is being destroyed.
    // Destroying a link breaks its connection without a close frame.
    class Link {
    public:
        enum class State { Unconnected, Connecting, Connected, Closing };
        struct Events {
            std::function<void()> connected;
            // The connection ended, or an opening failed (then after `error`).
            std::function<void()> disconnected;
            std::function<void(const QString& text)> textMessage;
            std::function<void(const QByteArray& data)> binaryMessage;
            // The connection failed or broke; `disconnected` follows.
            std::function<void(const QString& text)> error;
        };

        virtual ~Link() = default;
        virtual void open(const QUrl& url) = 0;
        // The closing handshake with `code` (kCloseNormal…); `disconnected` comes at its end.
        virtual void close(int code, const QString& reason) = 0;
        // Drops the connection at once, without a close frame.
        virtual void abort() = 0;
        virtual void sendText(const QString& text) = 0;
        virtual void sendBinary(const QByteArray& data) = 0;
        virtual State state() const = 0;
        bool isConnected() const { return state() == State::Connected; }
        // The code of the close frame that ended the connection.
        virtual int closeCode() const = 0;
    };

    static constexpr int kCloseNormal = 1000;
    // Not sent on the wire: the connection ended without a close frame.
    static constexpr int kCloseAbnormal = 1006;

    virtual ~WebSocketSystem() = default;
    virtual std::unique_ptr<Link> createLink(Link::Events events) = 0;

    static WebSocketSystem& instance();
    // The name of the module's entry, a C function returning a new WebSocketSystem*.
    static constexpr const char* kModuleEntry = "halvio_websocket_system";
    // Whether instance() found the module (false before the first call).
    static bool moduleLoaded();
};

} // namespace halvio::supabase
