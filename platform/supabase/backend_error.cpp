/*
 * Turns failed HTTP answers into BackendError objects, with one builder for each of the REST, auth
 * and storage error formats. Each builder keeps the raw bytes, parses them leniently, picks its
 * fields from a JSON object and otherwise falls back to the plain text. A builder ends by making
 * sure the message is not empty, so callers have something to show.
 */
#include "platform/supabase/backend_error.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// Never fails: blank, malformed or other unusable input gives a null value, which the builders
// treat as plain text.
QJsonValue parseJson(const QByteArray& body) {
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    if (doc.isObject())
        return doc.object();
    if (doc.isArray())
        return doc.array();
    return {};
}

// Codes come as strings or numbers, so both are accepted: 409 and "409" both give "409". Other
// types give an empty string.
QString textOf(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toInteger());
    return {};
}

} // namespace

BackendError::BackendError(Kind kind, int status, QString message, QString code)
    : kind(kind)
    , status(status)
    , code(std::move(code))
    , message(std::move(message)) {}

// Both ranges are inclusive: 503 and 522 can be retried, while 429, 505 and 519 cannot.
bool BackendError::isRetryable() const {
    if (kind == Kind::Network || kind == Kind::Timeout)
        return true;
    return (status >= 500 && status <= 504) || (status >= 520 && status <= 530);
}

// The returned pointer refers to m_what, so it is valid until the next what() call or the end of
// this object.
const char* BackendError::what() const noexcept {
    m_what = message.toUtf8();
    return m_what.constData();
}

BackendError BackendError::fromRest(int status, const QByteArray& body) {
    BackendError error(Kind::Rest, status, {});
    error.rawBody = body;
    const QJsonValue json = parseJson(body);
    error.body = json;
    if (json.isObject()) {
        const QJsonObject o = json.toObject();
        error.code = textOf(o.value(u"code"));
        error.message = o.value(u"message").toString();
        error.details = o.value(u"details").toString();
        error.hint = o.value(u"hint").toString();
    } else {
        // Not an object, so the whole body serves as the message, as with a plain text page from a
        // proxy.
        error.message = QString::fromUtf8(body);
    }
    if (error.message.isEmpty())
        error.message = u"request failed with status "_s + QString::number(status);
    return error;
}

BackendError BackendError::fromAuth(int status, const QByteArray& body, bool apiVersioned) {
    BackendError error(Kind::Auth, status, {});
    error.rawBody = body;
    const QJsonValue json = parseJson(body);
    error.body = json;
    if (json.isObject()) {
        const QJsonObject o = json.toObject();
        // The first key with text wins, so {"error":"a","msg":"b"} gives "b".
        for (const auto key : {u"msg", u"message", u"error_description", u"error"}) {
            const QString text = textOf(o.value(key));
            if (!text.isEmpty()) {
                error.message = text;
                break;
            }
        }
        // A numeric `code` is not taken even from a versioned answer; `error_code` is read then.
        if (apiVersioned && o.value(u"code").isString())
            error.code = o.value(u"code").toString();
        else
            error.code = o.value(u"error_code").toString();
        // Without `weak_password` this is an empty object and the loop adds no reasons.
        const QJsonObject weak = o.value(u"weak_password").toObject();
        for (const QJsonValue& reason : weak.value(u"reasons").toArray())
            error.reasons.append(reason.toString());
    } else if (!body.trimmed().isEmpty()) {
        error.message = QString::fromUtf8(body);
    }
    if (error.message.isEmpty())
        error.message = u"auth request failed with status "_s + QString::number(status);
    return error;
}

BackendError BackendError::fromStorage(int status, const QByteArray& body) {
    BackendError error(Kind::Storage, status, {});
    error.rawBody = body;
    const QJsonValue json = parseJson(body);
    error.body = json;
    if (json.isObject()) {
        const QJsonObject o = json.toObject();
        error.message = o.value(u"message").toString();
        // `statusCode` from the body goes before `code`, and the HTTP status is the last resort,
        // so a storage error has a code even when the body is plain text.
        error.code = textOf(o.value(u"statusCode"));
        if (error.code.isEmpty())
            error.code = textOf(o.value(u"code"));
        error.details = o.value(u"error").toString();
    } else if (!body.trimmed().isEmpty()) {
        error.message = QString::fromUtf8(body);
    }
    if (error.code.isEmpty())
        error.code = QString::number(status);
    if (error.message.isEmpty())
        error.message = u"storage request failed with status "_s + QString::number(status);
    return error;
}

} // namespace halvio::supabase
