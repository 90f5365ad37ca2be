#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace halvio::backend {

// A complete response; the server adds Content-Length and connection handling.
struct HttpResponse {
    int status = 200;
    QByteArray reason; // the status line's phrase; empty: the status's usual one
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    HttpResponse& header(const QByteArray& name, const QByteArray& value);

    static HttpResponse json(int status, const QJsonValue& value);
    // A body that is already JSON text (e.g. built by PostgreSQL).
    static HttpResponse rawJson(int status, QByteArray json);
    static HttpResponse empty(int status);
    static HttpResponse bytes(int status, QByteArray body, const QByteArray& contentType);

    // Error bodies of each service.
    // REST: {"code","details","hint","message"}.
    static HttpResponse restError(int status, const QString& code, const QString& message,
                                  const QJsonValue& details = QJsonValue::Null,
                                  const QJsonValue& hint = QJsonValue::Null);
    // Auth (API version 2024-01-01): {"code","message"} plus the version header.
    static HttpResponse authError(int status, const QString& code, const QString& message);
    // Storage: {"statusCode":"<status>","error","message"}.
    static HttpResponse storageError(int status, const QString& error, const QString& message);
    // Functions and the gateway: {"message"} (or {"error"} for functions' own failures).
    static HttpResponse messageError(int status, const QString& message);
};

} // namespace halvio::backend
