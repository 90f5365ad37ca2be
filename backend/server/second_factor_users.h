#pragma once

#include "backend/server/request_context.h"

#include <QByteArray>
#include <QReadWriteLock>
#include <QSet>
#include <QString>

namespace halvio::backend {

class PgConnection;

// The accounts that have a verified second factor. A token of theirs below aal2 only reaches
// the auth endpoints (to give the code); everywhere else it acts for no one.
class SecondFactorUsers {
public:
    // Reads the whole set (at start); false with `error` when the database cannot be read.
    bool load(const QByteArray& adminConnInfo, QString* error);
    // Re-reads one account after its factors changed (on the caller's connection).
    void refresh(PgConnection& db, const QString& userId);
    // Whether `ctx` is a user token that this account's factor does not allow.
    bool refuses(const RequestContext& ctx) const;

private:
    mutable QReadWriteLock m_lock;
    QSet<QString> m_users;
};

} // namespace halvio::backend
