#pragma once

#include "backend/server/http_response.h"
#include "backend/server/pg_connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio::backend {

// Failed guesses of a secret (password, e-mail code, TOTP code) counted per subject: the
// address, the client address, the factor. Past a few failures the subject is locked for a
// while that doubles with every further failure, so six digits cannot be walked through.
// Counts live in auth.attempt_failures and are written outside the request's transaction.
class AuthAttemptLimit {
public:
    struct Subject {
        QString scope; // e.g. "password:email", "password:client", "totp:factor"
        QString key;
        int allowed; // failures before the lock starts
    };

    // The 429 answer when any subject is locked now.
    static std::optional<HttpResponse> check(PgConnection& db, const QList<Subject>& subjects);
    // Client addresses whose guesses count only against the address or factor guessed, never
    // against the client (--auth-unlimited-client: a test run where every client shares
    // 127.0.0.1). Set once at start-up, before any request; empty by default.
    static void setUnlimitedClients(const QStringList& addresses);
    static void failed(PgConnection& db, const QList<Subject>& subjects);
    static void succeeded(PgConnection& db, const QList<Subject>& subjects);

    // Limits shared by the endpoints.
    static constexpr int kPerAddress = 5;
    // Above the five wrong tries that end one code: a user may still get a second code.
    static constexpr int kCodesPerAddress = 10;
    static constexpr int kPerClient = 30;
    static constexpr int kPerFactor = 5;
};

} // namespace halvio::backend
