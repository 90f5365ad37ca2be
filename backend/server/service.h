#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace halvio::backend {

class Server;

// A part of the server (REST, auth, storage, realtime, functions). Each registers itself from
// its own .cpp with HALVIO_BACKEND_SERVICE(Class); the server creates every registered
// service once the database is ready and migrated.
class Service {
public:
    virtual ~Service() = default;
    // Adds routes and WebSocket handlers. Called once, on the server thread.
    virtual void registerRoutes(Server& server) = 0;
    // Called after every service registered and the server listens.
    virtual void start(Server&) {}
    // Called before the workers and the database stop.
    virtual void stop() {}

    using Factory = std::function<std::unique_ptr<Service>()>;
    // The factories registered so far (in registration order; static initialisation order
    // across files is unspecified, so services must not depend on each other's order).
    static std::vector<Factory>& registry();
    struct Registrar {
        explicit Registrar(Factory f) { registry().push_back(std::move(f)); }
    };
};

} // namespace halvio::backend

#define HALVIO_BACKEND_SERVICE(Class)                                                              \
    static const ::halvio::backend::Service::Registrar halvioServiceRegistrar_##Class {            \
        [] { return std::unique_ptr<::halvio::backend::Service>(new Class); }                      \
    }
