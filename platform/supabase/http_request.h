#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>

namespace halvio::supabase {

// One HTTP request as the services build it. `url` is the full address with its query already
// encoded (parameter order matters on the wire); headers keep their order.
struct HttpRequest {
    QByteArray method = "GET";
    QByteArray url{};
    QList<QPair<QByteArray, QByteArray>> headers{};
    std::optional<QByteArray> body{}; // absent: no body at all
    // When absent, the transport adds the current session's bearer (or the public key).
    std::optional<QString> bearer{};
    std::optional<std::chrono::milliseconds> timeout{}; // overrides the client default

    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(const QByteArray& name) const; // case-insensitive
    bool hasHeader(const QByteArray& name) const;
};

} // namespace halvio::supabase
