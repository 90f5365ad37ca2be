#pragma once

#include "backend/server/pg_connection.h"

#include <QString>

namespace halvio::backend {

// Writes the service's e-mails (one-time codes and links) to auth.email_outbox. Each message
// gets a fresh code and link token; older unused ones of the same kind for the user die.
class AuthMailer {
public:
    struct Message {
        QString userId;
        QString type;      // signup, magiclink, recovery, email_change, reauthentication, invite
        QString recipient; // lower-case address
        QString redirectTo;
        QString codeChallenge;
        QString codeChallengeMethod; // "s256" or "plain", empty without PKCE
    };

    AuthMailer(PgConnection& db, QString publicUrl);
    // Runs inside the caller's transaction. `passwordHash` (sign-up only) waits on the token
    // and becomes the account's password when the token proves the address.
    void send(const Message& message, const QByteArray& passwordHash = {});
    // A message that carries no code or link, only news for the address's owner.
    void notice(const QString& userId, const QString& recipient, const QString& kind,
                const QString& subject, const QString& body);

private:
    PgConnection& m_db;
    QString m_publicUrl;
};

} // namespace halvio::backend
