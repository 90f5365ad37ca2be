/*
 * Chooses the WebSocket implementation on first use: the one from the run-time module or, if that
 * cannot be loaded, a substitute whose links fail on opening. Callers see the same interface and
 * the same order of events either way, `error` and then `disconnected`, so they need no special
 * case for a missing module.
 */
#include "platform/supabase/web_socket_system.h"

#include "platform/modules/run_time_module.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio::supabase {

namespace {

Q_LOGGING_CATEGORY(lcWebSocketSystem, "halvio.supabase.websocket.system")

bool g_moduleLoaded = false;

// Without the module: every opening fails a moment later, as with an unreachable server.
class AbsentLink : public WebSocketSystem::Link {
public:
    explicit AbsentLink(Events events)
        : m_events(std::move(events)) {}
    void open(const QUrl&) override {
        // A second open() while a failure is pending is ignored, so each attempt reports once.
        if (m_state != State::Unconnected)
            return;
        m_state = State::Connecting;
        // The zero timer lets open() return before any callback runs, so the owner is not called
        // back in the middle of its own call.
        QTimer::singleShot(0, &m_context, [this] {
            // Reset before the callbacks, so that an owner calling open() again from within one
            // starts a new attempt instead of being ignored.
            m_state = State::Unconnected;
            const QPointer<QObject> alive(&m_context);
            // Copies: the owner may destroy this link from within either.
            if (const auto error = m_events.error)
                error(u"no WebSocket module"_s);
            // `alive` is a local that watches m_context. If the error callback destroyed this
            // link, m_events is gone too and must not be read.
            if (!alive)
                return;
            if (const auto disconnected = m_events.disconnected)
                disconnected();
        });
    }
    // Neither close() nor abort() cancels a pending failure; its callbacks still come unless the
    // link is destroyed.
    void close(int, const QString&) override {}
    void abort() override {}
    void sendText(const QString&) override {}
    void sendBinary(const QByteArray&) override {}
    State state() const override { return m_state; }
    int closeCode() const override { return WebSocketSystem::kCloseAbnormal; }

private:
    Events m_events;
    State m_state = State::Unconnected;
    QObject m_context; // ends the pending failure with the link
};

class AbsentWebSocketSystem : public WebSocketSystem {
public:
    std::unique_ptr<Link> createLink(Link::Events events) override {
        return std::make_unique<AbsentLink>(std::move(events));
    }
};

WebSocketSystem* loadModule() {
    if (WebSocketSystem* system = RunTimeModule::create<WebSocketSystem>(
            QStringLiteral(HALVIO_WEBSOCKET_SYSTEM_INSTALLED_PATH),
            QStringLiteral(HALVIO_WEBSOCKET_SYSTEM_BUILD_PATH), WebSocketSystem::kModuleEntry,
            lcWebSocketSystem)) {
        g_moduleLoaded = true;
        return system;
    }
    qCWarning(lcWebSocketSystem) << "no WebSocket module: realtime connections fail";
    return new AbsentWebSocketSystem;
}

} // namespace

// The static makes the choice once per process, so a failed load is not tried again. The object is
// never deleted and therefore remains usable while other statics are destroyed at exit.
WebSocketSystem& WebSocketSystem::instance() {
    static WebSocketSystem* const system = loadModule();
    return *system;
}

bool WebSocketSystem::moduleLoaded() {
    return g_moduleLoaded;
}

} // namespace halvio::supabase
