/*
 * Keeps the accounts with a verified factor in memory, so that refuses() decides without a
 * database query. load() fills the set as a whole; refresh() corrects one account and has to be
 * called after its factors change. A read-write lock guards the set between threads.
 */
#include "backend/server/second_factor_users.h"

#include "backend/server/pg_connection.h"

#include <QUuid>

namespace halvio::backend {

namespace {

// Gives one spelling per account: upper case or braces in the input lead to the same lower-case
// key.
QString normalized(const QString& userId) {
    return QUuid::fromString(userId).toString(QUuid::WithoutBraces);
}

} // namespace

bool SecondFactorUsers::load(const QByteArray& adminConnInfo, QString* error) {
    PgConnection db(adminConnInfo);
    if (!db.ensure()) {
        *error = db.errorMessage();
        return false;
    }
    const PgResult r = db.exec(QByteArrayLiteral(
        "select distinct user_id from auth.mfa_factors where status = 'verified'"));
    if (!r.ok()) {
        *error = r.message();
        return false;
    }
    QSet<QString> users;
    for (int i = 0; i < r.rows(); ++i)
        users.insert(normalized(r.text(i, 0)));
    // Locked only for the swap, so readers never wait for the query; a failed read has returned
    // above with the old set intact.
    QWriteLocker lock(&m_lock);
    m_users = std::move(users);
    return true;
}

void SecondFactorUsers::refresh(PgConnection& db, const QString& userId) {
    const PgResult r = db.exec(QByteArrayLiteral("select exists (select 1 from auth.mfa_factors "
                                                 "where user_id = $1::uuid and status = "
                                                 "'verified')"),
                               {userId.toUtf8()});
    // Unreadable: keep the account guarded rather than open.
    const bool verified = !r.ok() || r.rows() == 0 || r.value(0, 0) == "t";
    QWriteLocker lock(&m_lock);
    if (verified)
        m_users.insert(normalized(userId));
    else
        m_users.remove(normalized(userId));
}

bool SecondFactorUsers::refuses(const RequestContext& ctx) const {
    // A token without an `aal` claim does not equal aal2, so it goes on to the lookup.
    if (ctx.userId.isEmpty() || ctx.claims.value(QLatin1String("aal")) == QLatin1String("aal2"))
        return false;
    QReadLocker lock(&m_lock);
    return m_users.contains(normalized(ctx.userId));
}

} // namespace halvio::backend
