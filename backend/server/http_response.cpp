/*
 * Builds complete responses for the handlers. JSON bodies pass through json(), which serialises
 * the value, and then rawJson(), which sets the status, body and content type. The error builders
 * differ only in the fields they put into the object they give to json(), so a change to the JSON
 * content type in rawJson() reaches them all.
 */
#include "backend/server/http_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvio::backend {

namespace {
const QByteArray kJson = QByteArrayLiteral("application/json; charset=utf-8");
}

// Appends without looking for an equal name, so setting a header twice leaves both entries in the
// list. Returns the response itself so that calls can be chained.
HttpResponse& HttpResponse::header(const QByteArray& name, const QByteArray& value) {
    headers.append({name, value});
    return *this;
}

HttpResponse HttpResponse::json(int status, const QJsonValue& value) {
    QByteArray body;
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // A bare scalar: wrap, serialise, strip the brackets.
        body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // QJsonDocument takes only an object or an array at the top, hence the detour: 5 is
        // written as [5], and cutting the first and last byte leaves 5.
        body = body.mid(1, body.size() - 2);
    }
    return rawJson(status, body);
}

// The text is not parsed or checked, so the caller must pass valid JSON. It is taken by value and
// moved, which spares a copy of a large body.
HttpResponse HttpResponse::rawJson(int status, QByteArray json) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(json);
    r.headers.append({QByteArrayLiteral("Content-Type"), kJson});
    return r;
}

// Sets no Content-Type, as there is no body to describe.
HttpResponse HttpResponse::empty(int status) {
    HttpResponse r;
    r.status = status;
    return r;
}

HttpResponse HttpResponse::bytes(int status, QByteArray body, const QByteArray& contentType) {
    HttpResponse r;
    r.status = status;
    r.body = std::move(body);
    r.headers.append({QByteArrayLiteral("Content-Type"), contentType});
    return r;
}

HttpResponse HttpResponse::restError(int status, const QString& code, const QString& message,
                                     const QJsonValue& details, const QJsonValue& hint) {
    // details and hint default to JSON null, so both keys are present even when the caller has
    // nothing to put there.
    return json(status, QJsonObject{{QStringLiteral("code"), code},
                                    {QStringLiteral("details"), details},
                                    {QStringLiteral("hint"), hint},
                                    {QStringLiteral("message"), message}});
}

HttpResponse HttpResponse::authError(int status, const QString& code, const QString& message) {
    // The code and the text each appear under two keys, so a client may read either name.
    auto r = json(status, QJsonObject{{QStringLiteral("code"), code},
                                      {QStringLiteral("error_code"), code},
                                      {QStringLiteral("msg"), message},
                                      {QStringLiteral("message"), message}});
    r.header(QByteArrayLiteral("X-Supabase-Api-Version"), QByteArrayLiteral("2024-01-01"));
    return r;
}

HttpResponse HttpResponse::storageError(int status, const QString& error, const QString& message) {
    // The status is a string in the body: 404 gives "404" here, while the response's own status
    // stays a number.
    return json(status, QJsonObject{{QStringLiteral("statusCode"), QString::number(status)},
                                    {QStringLiteral("error"), error},
                                    {QStringLiteral("message"), message}});
}

HttpResponse HttpResponse::messageError(int status, const QString& message) {
    return json(status, QJsonObject{{QStringLiteral("message"), message}});
}

} // namespace halvio::backend
