#include "backend/server/http_acceptor.h"

#include "backend/server/http_connection.h"
#include "backend/server/server.h"
#include "backend/server/websocket_outbox.h"
#include "backend/server/worker.h"

namespace halvio::backend {

HttpAcceptor::HttpAcceptor(Server* server, const HttpLimits& limits, int index)
    : m_server(server)
    , m_limits(limits)
    , m_worker(std::make_unique<Worker>(1000 + index, server, server->userConnInfo(),
                                        server->adminConnInfo()))
    , m_outbox(std::make_shared<WebSocketOutbox>(this)) {}

HttpAcceptor::~HttpAcceptor() {
    m_outbox->detach();
}

void HttpAcceptor::incomingConnection(qintptr descriptor) {
    new HttpConnection(descriptor, m_server, m_limits, m_outbox, this);
}

} // namespace halvio::backend
