#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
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
    // A local file sent as the body straight from the disk (large uploads); wins over `body`.
    QString bodyFile{};
    // When absent, the transport adds the current session's bearer (or the public key).
    std::optional<QString> bearer{};
    std::optional<std::chrono::milliseconds> timeout{}; // overrides the client default
    // The object the request belongs to: when it is destroyed first the reply is aborted and
    // the awaiter gets CancelledError. Null: the request belongs to the client only.
    QPointer<QObject> owner{};
    bool hasOwner = false;

    void setOwner(QObject* object) {
        owner = object;
        hasOwner = object != nullptr;
    }
    // True when an owner was given and is gone.
    bool ownerGone() const { return hasOwner && !owner; }

    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(const QByteArray& name) const; // case-insensitive
    bool hasHeader(const QByteArray& name) const;
};

} // namespace halvio::supabase
