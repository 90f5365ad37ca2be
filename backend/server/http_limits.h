#pragma once

#include <QtGlobal>

namespace halvio::backend {

// What one connection may ask of the server before it is answered with an error and closed.
struct HttpLimits {
    qint64 maxHeadBytes = 64 * 1024;            // request line and headers
    qint64 maxBodyBytes = 10LL * 1024 * 1024;   // any request body but uploads
    qint64 maxUploadBytes = 50LL * 1024 * 1024; // storage uploads (the hosted default)
    int headTimeoutMs = 10000;     // from the first byte of a request to its end of headers
    int bodyIdleTimeoutMs = 10000; // longest pause inside a body
};

} // namespace halvio::backend
