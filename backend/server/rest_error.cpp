#include "backend/server/rest_error.h"

#include "backend/server/server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace halvio::backend {

int restStatusForSqlState(const QByteArray& s, bool anonymous) {
    if (s.size() != 5)
        return 503; // the connection failed: no server answer
    if (s.startsWith("PT")) {
        // RAISE ... USING ERRCODE = 'PT404'; a code that is no status is the server's fault.
        bool ok = false;
        const int status = s.mid(2).toInt(&ok);
        return ok && status >= 100 && status <= 599 ? status : 500;
    }
    if (s == "21000")
        return 500; // a subquery gave several rows where one was expected
    // Exact codes first, then classes, as the hosted service maps them; anything else is the
    // request's fault (400).
    if (s == "23503" || s == "23505")
        return 409;
    if (s == "42501")
        return anonymous ? 401 : 403;
    if (s == "42P01" || s == "42883")
        return 404;
    if (s == "25006")
        return 405;
    if (s == "P0001")
        return 400;
    if (s == "42P17")
        return 500; // infinite recursion in a policy
    // A server shutting the connection down is the connection failing, not the statement.
    if (s == "57P01")
        return 503;
    static const struct {
        const char* prefix;
        int status;
    } classes[] = {
        {"08", 503}, {"09", 500}, {"0L", 403}, {"0P", 403}, {"25", 500}, {"28", 403}, {"2D", 500},
        {"38", 500}, {"39", 500}, {"3B", 500}, {"40", 500}, {"53", 503}, {"54", 500}, {"55", 500},
        {"57", 500}, {"58", 500}, {"F0", 500}, {"HV", 500}, {"P0", 500}, {"XX", 500},
    };
    for (const auto& c : classes)
        if (s.startsWith(c.prefix))
            return c.status;
    return 400;
}

namespace {

// Whether a 500 may carry the database's own message: statement and function failures do;
// internal and system errors (which can name files and internals) do not.
bool internalState(const QByteArray& s) {
    return s.startsWith("XX") || s.startsWith("58") || s.startsWith("F0") || s.startsWith("HV") ||
           s.startsWith("09") || s.startsWith("2D") || s.startsWith("3B") || s.startsWith("55") ||
           (s.startsWith("25") && s != "25006");
}

// RAISE SQLSTATE 'PGRST' USING MESSAGE = '{"code":…,"message":…,"details":…,"hint":…}',
// DETAIL = '{"status":…,"status_text":…,"headers":{…}}': the function's own error answer. Code
// and message are text, details and hint text when given; status is a number, headers an
// object of text values, status_text optional text. Anything else answers 500 PGRST121.
HttpResponse raisedAnswer(const PgResult& r) {
    auto unparsable = [](const QString& details, bool ofMessage) {
        return HttpResponse::restError(
            500, QStringLiteral("PGRST121"),
            QStringLiteral("Could not parse JSON in the \"RAISE SQLSTATE 'PGRST'\" error"), details,
            ofMessage
                ? QStringLiteral("MESSAGE must be a JSON object with obligatory keys: 'code', "
                                 "'message' and optional keys: 'details', 'hint'.")
                : QStringLiteral("DETAIL must be a JSON object with obligatory keys: 'status', "
                                 "'headers' and optional key: 'status_text'."));
    };
    auto isText = [](const QJsonValue& v) { return v.isString(); };
    auto textOrAbsent = [](const QJsonValue& v) { return v.isUndefined() || v.isString(); };
    const QJsonDocument message = QJsonDocument::fromJson(r.message().toUtf8());
    const QJsonObject body = message.object();
    if (!message.isObject() || !isText(body.value(QLatin1String("code"))) ||
        !isText(body.value(QLatin1String("message"))) ||
        !textOrAbsent(body.value(QLatin1String("details"))) ||
        !textOrAbsent(body.value(QLatin1String("hint"))))
        return unparsable(QStringLiteral("Invalid JSON value for MESSAGE: '%1'").arg(r.message()),
                          true);
    if (r.detail().isEmpty())
        return unparsable(QStringLiteral("DETAIL is missing in the RAISE statement"), false);
    const QJsonDocument detail = QJsonDocument::fromJson(r.detail().toUtf8());
    const QJsonObject d = detail.object();
    const QJsonValue status = d.value(QLatin1String("status"));
    const QJsonValue headerValue = d.value(QLatin1String("headers"));
    bool valid = detail.isObject() && status.isDouble() && status.toDouble() == status.toInt() &&
                 status.toInt() >= 100 && status.toInt() <= 599 && headerValue.isObject() &&
                 textOrAbsent(d.value(QLatin1String("status_text")));
    const QJsonObject headers = headerValue.toObject();
    for (auto it = headers.begin(); valid && it != headers.end(); ++it)
        valid = it.value().isString();
    if (!valid)
        return unparsable(QStringLiteral("Invalid JSON value for DETAIL: '%1'").arg(r.detail()),
                          false);
    auto text = [&body](const char* key) {
        const QJsonValue v = body.value(QLatin1String(key));
        return v.isString() ? v : QJsonValue(QJsonValue::Null);
    };
    HttpResponse resp = HttpResponse::restError(
        status.toInt(), body.value(QLatin1String("code")).toString(),
        body.value(QLatin1String("message")).toString(), text("details"), text("hint"));
    // The reason phrase of the status line, when it stays on one line.
    const QByteArray reason = d.value(QLatin1String("status_text")).toString().toUtf8();
    if (!reason.contains('\r') && !reason.contains('\n'))
        resp.reason = reason;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray value = it.value().toString().toUtf8();
        // Only well-formed header lines, and none that frame the answer.
        static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$%&'*+.^_`|~-]+$"));
        if (!token.match(it.key()).hasMatch() || value.contains('\r') || value.contains('\n') ||
            name.compare("content-length", Qt::CaseInsensitive) == 0 ||
            name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 ||
            name.compare("connection", Qt::CaseInsensitive) == 0)
            continue;
        resp.header(name, value);
    }
    return resp;
}

} // namespace

HttpResponse restErrorFromResult(const PgResult& r, const RequestContext& ctx) {
    const QByteArray state = r.sqlState();
    const int status = restStatusForSqlState(state, ctx.isAnon());
    auto orNull = [](const QString& s) {
        return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
    };
    if (state == "PGRST")
        return raisedAnswer(r);
    if (state.size() != 5) {
        qCWarning(lcBackend) << "database unavailable:" << r.message();
        return HttpResponse::restError(
            503, QStringLiteral("PGRST001"),
            QStringLiteral("Database client error. Retrying the connection."));
    }
    if (state == "42601") {
        // A statement we built did not parse: our fault, but not worth a 500 with its text.
        qCWarning(lcBackend) << "generated SQL rejected:" << r.message();
        return HttpResponse::restError(
            400, QStringLiteral("PGRST100"),
            QStringLiteral("The request could not be turned into a query"));
    }
    if (status == 500 && internalState(state)) {
        qCWarning(lcBackend) << "database error" << state << r.message();
        return HttpResponse::restError(500, QString::fromLatin1(state),
                                       QStringLiteral("Internal database error"));
    }
    return HttpResponse::restError(status, QString::fromLatin1(state), r.message(),
                                   orNull(r.detail()), orNull(r.hint()));
}

} // namespace halvio::backend
