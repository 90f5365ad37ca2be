#include "backend/server/http_acceptor.h"

#include "backend/server/http_connection.h"

namespace halvio::backend {

HttpAcceptor::HttpAcceptor(Server* server, const HttpLimits& limits)
    : m_server(server)
    , m_limits(limits) {}

void HttpAcceptor::incomingConnection(qintptr descriptor) {
    new HttpConnection(descriptor, m_server, m_limits, this);
}

} // namespace halvio::backend
