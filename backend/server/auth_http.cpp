/*
 * Gives the auth endpoints a shared way to read a body, run SQL and answer. Database trouble
 * travels as an exception from must(), while bad input comes back as a value the endpoint turns
 * into an answer. A Transaction on the stack covers both: when must() throws or an endpoint
 * returns early, its destructor rolls back.
 */
#include "backend/server/auth_http.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcAuth, "halvio.backend.auth")

namespace halvio::backend {

HttpResponse AuthHttp::ok(const QJsonValue& value, int status) {
    auto r = HttpResponse::json(status, value);
    r.header(QByteArrayLiteral("X-Supabase-Api-Version"), QByteArrayLiteral("2024-01-01"));
    return r;
}

HttpResponse AuthHttp::error(int status, const QString& code, const QString& message) {
    return HttpResponse::authError(status, code, message);
}

HttpResponse AuthHttp::badJson() {
    return error(400, QStringLiteral("bad_json"),
                 QStringLiteral("Could not parse request body as JSON"));
}

std::optional<QJsonObject> AuthHttp::body(const HttpRequest& req) {
    if (req.body.trimmed().isEmpty())
        return QJsonObject{};
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(req.body, &err);
    // Valid JSON such as [1] is refused too, since callers look up keys.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

PgResult AuthHttp::must(PgConnection& db, const QByteArray& sql, const PgParams& params) {
    PgResult r = db.exec(sql, params);
    if (!r.ok()) {
        const QByteArray what =
            "auth statement failed (" + r.sqlState() + "): " + r.message().toUtf8();
        throw std::runtime_error(what.toStdString());
    }
    return r;
}

// A domain of b.c passes; b and b. do not, as a dot with something after it is needed.
bool AuthHttp::validEmail(const QString& email) {
    static const QRegularExpression re(
        QStringLiteral("^[^\\s@\"<>()\\[\\],;:\\\\]+@[^\\s@\"<>()\\[\\],;:\\\\]+\\.[^\\s@\"<>()\\["
                       "\\],;:\\\\.]+$"));
    return email.size() <= 255 && re.match(email).hasMatch();
}

AuthHttp::Transaction::Transaction(PgConnection& db)
    : m_db(db) {
    must(m_db, QByteArrayLiteral("begin"));
}

AuthHttp::Transaction::~Transaction() {
    // Uses exec() and not must(), because a throw from a destructor ends the program.
    if (!m_done)
        m_db.exec(QByteArrayLiteral("rollback"));
}

void AuthHttp::Transaction::commit() {
    // Set first, so a commit that throws is not followed by a rollback.
    m_done = true;
    must(m_db, QByteArrayLiteral("commit"));
}

} // namespace halvio::backend
