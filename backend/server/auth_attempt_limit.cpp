#include "backend/server/auth_attempt_limit.h"

#include "backend/server/auth_http.h"

#include <QStringList>

namespace halvio::backend {

namespace {

QByteArray pgTextArray(const QStringList& items) {
    // Elements quoted, so that keys with commas or braces stay one element each.
    QStringList quoted;
    for (QString item : items)
        quoted << QLatin1Char('"') +
                      item.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                          .replace(QLatin1Char('"'), QLatin1String("\\\"")) +
                      QLatin1Char('"');
    return "{" + quoted.join(QLatin1Char(',')).toUtf8() + "}";
}

QStringList& unlimitedClientAddresses() {
    static QStringList addresses;
    return addresses;
}

// The subjects that count: a client address set free counts for nobody.
QList<AuthAttemptLimit::Subject> countedSubjects(const QList<AuthAttemptLimit::Subject>& all) {
    QList<AuthAttemptLimit::Subject> out;
    for (const AuthAttemptLimit::Subject& s : all) {
        if (s.scope.endsWith(QLatin1String(":client")) &&
            unlimitedClientAddresses().contains(s.key))
            continue;
        out << s;
    }
    return out;
}

} // namespace

void AuthAttemptLimit::setUnlimitedClients(const QStringList& addresses) {
    unlimitedClientAddresses() = addresses;
}

std::optional<HttpResponse> AuthAttemptLimit::check(PgConnection& db, const QList<Subject>& all) {
    const QList<Subject> subjects = countedSubjects(all);
    QStringList scopes, keys;
    for (const Subject& s : subjects) {
        scopes << s.scope;
        keys << s.key;
    }
    const PgResult r = AuthHttp::must(
        db,
        QByteArrayLiteral("select 1 from auth.attempt_failures f join unnest($1::text[], "
                          "$2::text[]) as s(scope, key) on f.scope = s.scope and f.key = s.key "
                          "where f.locked_until > now() limit 1"),
        {pgTextArray(scopes), pgTextArray(keys)});
    if (r.rows() == 0)
        return std::nullopt;
    return AuthHttp::error(429, QStringLiteral("over_request_rate_limit"),
                           QStringLiteral("Request rate limit reached"));
}

void AuthAttemptLimit::failed(PgConnection& db, const QList<Subject>& all) {
    for (const Subject& s : countedSubjects(all)) {
        // Failures older than a quarter of an hour are forgotten; past the allowance each
        // failure locks for 30 s, doubling, at most an hour.
        AuthHttp::must(
            db,
            QByteArrayLiteral(
                "insert into auth.attempt_failures as f (scope, key, failures, last_failed_at) "
                "values ($1, $2, 1, now()) on conflict (scope, key) do update set "
                "failures = case when f.last_failed_at < now() - interval '15 minutes' "
                "and coalesce(f.locked_until, '-infinity') < now() then 1 "
                "else f.failures + 1 end, last_failed_at = now() "
                "returning failures"),
            {s.scope.toUtf8(), s.key.toUtf8()});
        AuthHttp::must(db,
                       QByteArrayLiteral("update auth.attempt_failures set locked_until = now() + "
                                         "least(interval '1 hour', interval '30 seconds' * "
                                         "power(2, least(failures - $3::int - 1, 12))) "
                                         "where scope = $1 and key = $2 and failures > $3::int"),
                       {s.scope.toUtf8(), s.key.toUtf8(), QByteArray::number(s.allowed)});
    }
}

void AuthAttemptLimit::succeeded(PgConnection& db, const QList<Subject>& subjects) {
    for (const Subject& s : subjects) {
        // A success clears the subject's own count, never the client address's: one right
        // password must not reset the count of guesses at other accounts.
        if (s.scope.endsWith(QLatin1String(":client")))
            continue;
        AuthHttp::must(db,
                       QByteArrayLiteral("delete from auth.attempt_failures where scope = $1 "
                                         "and key = $2"),
                       {s.scope.toUtf8(), s.key.toUtf8()});
    }
}

} // namespace halvio::backend
