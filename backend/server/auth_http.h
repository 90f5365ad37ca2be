#pragma once

#include "backend/server/http_request.h"
#include "backend/server/http_response.h"
#include "backend/server/pg_connection.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

namespace halvio::backend {

// Small helpers shared by the auth endpoints: answers in the auth dialect, request bodies and
// transactions on the server's own connection.
class AuthHttp {
public:
    // Every auth answer carries the API version that selects the {code, message} error form.
    static HttpResponse ok(const QJsonValue& value, int status = 200);
    static HttpResponse error(int status, const QString& code, const QString& message);
    static HttpResponse badJson();

    // The JSON object of the body; an empty body is {}; nullopt when it is not an object.
    static std::optional<QJsonObject> body(const HttpRequest& req);

    static QByteArray utf8(const QString& s) { return s.toUtf8(); }
    static std::optional<QByteArray> nullable(const QString& s) {
        return s.isEmpty() ? std::nullopt : std::optional<QByteArray>(s.toUtf8());
    }

    // Runs a statement and throws (ending the request with a 500 and rolling back) when the
    // database fails unexpectedly. The message carries the SQLSTATE, never a parameter.
    static PgResult must(PgConnection& db, const QByteArray& sql, const PgParams& params = {});

    // A plausible e-mail address (one @, a dot in the domain, no spaces), at most 255 chars.
    static bool validEmail(const QString& email);
    static QString normaliseEmail(const QString& email) { return email.trimmed().toLower(); }

    // Begin on construction, rollback unless committed.
    class Transaction {
    public:
        explicit Transaction(PgConnection& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        PgConnection& m_db;
        bool m_done = false;
    };
};

} // namespace halvio::backend
