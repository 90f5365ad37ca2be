#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace halvio::backend {

// A request as handlers see it: copied off the socket so it can travel to a worker thread.
struct HttpRequest {
    QByteArray method;   // upper case: GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS
    QString path;        // percent-decoded path, e.g. /rest/v1/posts
    QByteArray rawPath;  // the path exactly as sent (still percent-encoded)
    QByteArray rawQuery; // the query string as sent, without '?'
    // Query parameters in order, form-decoded ('+' is a space), repeats kept.
    QList<QPair<QString, QString>> params;
    QHash<QByteArray, QByteArray> headers; // lower-case names; repeated headers joined by ", "
    QByteArray body;
    // A large body of a route that streams it stays on disk: `body` is then empty and this
    // names the file, removed when the last copy of the request is gone.
    std::shared_ptr<const QString> bodyFile;
    QHostAddress peer;

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    // First value of a query parameter (or `fallback` when absent).
    QString param(const QString& name, const QString& fallback = {}) const;
    bool hasParam(const QString& name) const;

    // Splits a raw query string the way HTML forms encode it.
    static QList<QPair<QString, QString>> parseQuery(const QByteArray& rawQuery);
};

} // namespace halvio::backend
