/*
 * Calls edge functions and converts their answers by content type. Both invoke overloads end in
 * one that builds the whole request up front and hands it by value to a local coroutine. That
 * coroutine sends it, decodes the answer and only then decides whether to return it or throw, so a
 * thrown error carries the decoded body too.
 */
#include "platform/supabase/functions_client.h"

#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/query_encoding.h"

#include <QJsonDocument>
#include <QUrl>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

// Gives the bytes to send. A Json body was built from an object or an array, and the document
// needs the matching type.
QByteArray FunctionBody::bytes() const {
    switch (m_kind) {
    case Kind::Json:
        return m_json.isArray() ? QJsonDocument(m_json.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(m_json.toObject()).toJson(QJsonDocument::Compact);
    case Kind::Text:
        return m_text.toUtf8();
    case Kind::Bytes:
        return m_bytes;
    case Kind::None:
        break;
    }
    return {};
}

QByteArray FunctionBody::contentType() const {
    switch (m_kind) {
    case Kind::Json:
        return QByteArrayLiteral("application/json");
    case Kind::Text:
        return QByteArrayLiteral("text/plain");
    case Kind::Bytes:
        return QByteArrayLiteral("application/octet-stream");
    case Kind::None:
        break;
    }
    return {};
}

FunctionsClient::FunctionsClient(QPointer<HttpTransport> transport, QString functionsUrl)
    : m_transport(std::move(transport))
    , m_functionsUrl(std::move(functionsUrl)) {}

// Puts the arguments into default options, so the call is a POST with no region, owner or timeout
// of its own.
QCoro::Task<FunctionResponse> FunctionsClient::invoke(const QString& name, const FunctionBody& body,
                                                      const HeaderList& headers) const {
    FunctionInvokeOptions options;
    options.body = body;
    options.headers = headers;
    return invoke(name, options);
}

namespace {

// Takes its arguments by value, so the coroutine owns them and does not depend on the
// FunctionsClient or the caller's options after it suspends.
QCoro::Task<FunctionResponse> send(QPointer<HttpTransport> transport, HttpRequest request) {
    if (!transport)
        throw BackendError(BackendError::Kind::Client, 0, u"client is gone"_s);
    const HttpResponse response = co_await transport->send(std::move(request));

    FunctionResponse result;
    result.status = response.status;
    result.headers = response.headers;
    result.raw = response.body;
    // Drops parameters and case so that "Application/JSON; charset=utf-8" compares as
    // "application/json".
    result.contentType = response.header("content-type").split(';').first().trimmed().toLower();
    if (result.contentType == "application/json") {
        // QJsonDocument is built around objects and arrays, so the body is wrapped to admit plain
        // values: 42 becomes [42] and reads back as 42. An empty body or "1,2" does not give
        // exactly one element and leaves data null.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + response.body + "]");
        result.data = doc.isArray() && doc.array().size() == 1 ? doc.array().at(0) : QJsonValue();
    } else if (result.contentType != "application/octet-stream" &&
               result.contentType != "application/pdf") {
        // The two binary types skip this and leave data null; their content is in raw.
        result.data = QString::fromUtf8(response.body);
    }

    // Checked before the status, so an answer marked this way throws even when its status is 2xx.
    if (response.header("x-relay-error") == "true") {
        BackendError error(BackendError::Kind::Functions, response.status,
                           u"Relay Error invoking the Edge Function"_s, u"relay_error"_s);
        error.body = result.data;
        error.rawBody = response.body;
        throw error;
    }
    if (!response.ok()) {
        BackendError error(BackendError::Kind::Functions, response.status,
                           u"Edge Function returned a non-2xx status code"_s,
                           QString::number(response.status));
        error.body = result.data;
        error.rawBody = response.body;
        // A body that is not an object converts to an empty one, and details stays empty.
        const QJsonObject object = result.data.toObject();
        if (object.value(u"error").isString())
            error.details = object.value(u"error").toString();
        throw error;
    }
    co_return result;
}

} // namespace

QCoro::Task<FunctionResponse> FunctionsClient::invoke(const QString& name,
                                                      const FunctionInvokeOptions& options) const {
    HttpRequest request;
    request.method = options.method.toUpper();
    request.url = m_functionsUrl.toUtf8() + '/' + QUrl::toPercentEncoding(name);
    // A chosen region goes out twice, as a query parameter and as a header.
    const bool region = !options.region.isEmpty() && options.region != u"any";
    if (region) {
        request.url += "?forceFunctionRegion=" + QueryEncoding::encodeComponent(options.region);
        request.setHeader("x-region", options.region.toUtf8());
    }
    if (options.body.kind() != FunctionBody::Kind::None) {
        request.body = options.body.bytes();
        request.setHeader("Content-Type", options.body.contentType());
    }
    // Applied last, so a caller's header replaces a default of the same name, in whatever case it
    // is written.
    for (const auto& [key, value] : options.headers)
        request.setHeader(key, value);
    request.timeout = options.timeout;
    request.setOwner(options.owner);
    // Not a coroutine itself: the references to name and options are read in full before this
    // returns.
    return send(m_transport, std::move(request));
}

} // namespace halvio::supabase
