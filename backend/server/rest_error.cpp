#include "backend/server/rest_error.h"

#include "backend/server/server.h"

namespace halvio::backend {

int restStatusForSqlState(const QByteArray& s, bool anonymous) {
    if (s.size() != 5)
        return 503; // the connection failed: no server answer
    if (s.startsWith("PT") && s.mid(2).toInt() >= 100)
        return s.mid(2).toInt(); // RAISE ... USING ERRCODE = 'PT404'
    if (s == "23503" || s == "23505" || s == "23P01")
        return 409;
    if (s == "42501")
        return anonymous ? 401 : 403;
    if (s == "42P01" || s == "42883")
        return 404;
    if (s == "25006")
        return 405;
    if (s == "57014" || s.startsWith("XX"))
        return 500;
    if (s.startsWith("08") || s.startsWith("53") || s == "57P01" || s == "40001" || s == "40P01")
        return 503;
    if (s.startsWith("44"))
        return 403; // WITH CHECK OPTION of a view
    // Bad names and values from the request (schema of a text search configuration, a role…).
    if (s.startsWith("3F") || s.startsWith("3D") || s.startsWith("0L") || s.startsWith("0P") ||
        s.startsWith("0B") || s.startsWith("0F"))
        return 400;
    if (s.startsWith("22") || s.startsWith("23") || s.startsWith("42") || s.startsWith("P0") ||
        s.startsWith("0A") || s.startsWith("21") || s.startsWith("54") || s.startsWith("2F") ||
        s.startsWith("39") || s.startsWith("38"))
        return 400;
    return 500;
}

HttpResponse restErrorFromResult(const PgResult& r, const RequestContext& ctx) {
    const QByteArray state = r.sqlState();
    const int status = restStatusForSqlState(state, ctx.isAnon());
    auto orNull = [](const QString& s) {
        return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
    };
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
    if (status == 500 && state != "57014") {
        qCWarning(lcBackend) << "database error" << state << r.message();
        return HttpResponse::restError(500, QString::fromLatin1(state),
                                       QStringLiteral("Internal database error"));
    }
    return HttpResponse::restError(status, QString::fromLatin1(state), r.message(),
                                   orNull(r.detail()), orNull(r.hint()));
}

} // namespace halvio::backend
