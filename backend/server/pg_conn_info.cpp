/*
 * Rebuilds a connection string for another login by letting libpq parse the original and writing
 * its options back as quoted key=value pairs.
 */
#include "backend/server/pg_conn_info.h"

#include <QStringList>

#include <libpq-fe.h>

namespace halvio::backend {

namespace {

QString quotedConnValue(const QString& v) {
    QString s = v;
    // Backslashes go first; otherwise those added before quotes would be doubled too.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace

std::optional<QByteArray> PgConnInfo::asUser(const QByteArray& conninfo, const QString& user) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &error);
    if (!options) {
        PQfreemem(error);
        return std::nullopt;
    }
    QStringList parts;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QByteArray key(o->keyword);
        // A null value means the option was not given, so leaving it out keeps libpq's own
        // defaults in force.
        if (!o->val || key == "user" || key == "password")
            continue;
        parts << QString::fromUtf8(key) + QLatin1Char('=') +
                     quotedConnValue(QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    parts << QStringLiteral("user=") + quotedConnValue(user);
    return parts.join(QLatin1Char(' ')).toUtf8();
}

} // namespace halvio::backend
