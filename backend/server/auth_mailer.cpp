/*
 * Queues messages as database rows and sends nothing itself. send() makes a code and a link token,
 * stores only their SHA-256 digests in auth.one_time_tokens, then composes subject and body from
 * the plain values for auth.email_outbox. notice() writes just the outbox row. Nothing here opens
 * a transaction, so the statements of send() stand or fall together only inside the caller's.
 */
#include "backend/server/auth_mailer.h"

#include "backend/server/auth_http.h"
#include "backend/server/auth_secrets.h"

#include <QUrl>

namespace halvio::backend {

AuthMailer::AuthMailer(PgConnection& db, QString publicUrl)
    : m_db(db)
    , m_publicUrl(std::move(publicUrl)) {}

void AuthMailer::send(const Message& m, const QByteArray& passwordHash) {
    const QString code = AuthSecrets::sixDigitCode();
    const QString linkToken = AuthSecrets::randomToken(24);
    // Runs before the insert, so the new token is not swept away with the old ones. Used tokens
    // stay, as do those of other types.
    AuthHttp::must(m_db,
                   QByteArrayLiteral("delete from auth.one_time_tokens where user_id = $1::uuid "
                                     "and token_type = $2 and used_at is null"),
                   {m.userId.toUtf8(), m.type.toUtf8()});
    // Empty redirect, challenge and password values go in as null, not as empty strings.
    AuthHttp::must(
        m_db,
        QByteArrayLiteral("insert into auth.one_time_tokens (user_id, token_type, relates_to, "
                          "code_hash, link_hash, redirect_to, code_challenge, "
                          "code_challenge_method, password_hash) "
                          "values ($1, $2, $3, $4, $5, $6, $7, $8, $9)"),
        {m.userId.toUtf8(), m.type.toUtf8(), m.recipient.toUtf8(),
         AuthSecrets::sha256Hex(code).toUtf8(), AuthSecrets::sha256Hex(linkToken).toUtf8(),
         AuthHttp::nullable(m.redirectTo), AuthHttp::nullable(m.codeChallenge),
         AuthHttp::nullable(m.codeChallengeMethod.toLower()),
         passwordHash.isEmpty() ? std::nullopt : std::optional<QByteArray>(passwordHash)});

    QString link;
    // A reauthentication message has only the code to type, so no link is built, although a link
    // digest is stored for it like for the others.
    if (m.type != QLatin1String("reauthentication")) {
        link = m_publicUrl + QStringLiteral("/auth/v1/verify?token=") + linkToken +
               QStringLiteral("&type=") + m.type;
        // Encoded because an & inside the redirect address would otherwise end the parameter; it
        // becomes %26.
        if (!m.redirectTo.isEmpty())
            link += QStringLiteral("&redirect_to=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(m.redirectTo));
    }
    // An unlisted type, magiclink among them, gets the sign-in subject.
    QString subject;
    if (m.type == QLatin1String("signup"))
        subject = QStringLiteral("Confirm your sign-up");
    else if (m.type == QLatin1String("recovery"))
        subject = QStringLiteral("Reset your password");
    else if (m.type == QLatin1String("email_change"))
        subject = QStringLiteral("Confirm your new e-mail address");
    else if (m.type == QLatin1String("email_change_current"))
        subject = QStringLiteral("Confirm the change of your e-mail address");
    else if (m.type == QLatin1String("reauthentication"))
        subject = QStringLiteral("Confirm it is you");
    else if (m.type == QLatin1String("invite"))
        subject = QStringLiteral("You have been invited");
    else
        subject = QStringLiteral("Your sign-in code");
    QString body = QStringLiteral("Your code: ") + code + QLatin1Char('\n');
    if (!link.isEmpty())
        body += QStringLiteral("Or open this link: ") + link + QLatin1Char('\n');
    // The code goes in readable here, since the recipient has to be shown it. token_hash receives
    // the link token itself, not the digest kept in link_hash.
    AuthHttp::must(
        m_db,
        QByteArrayLiteral("insert into auth.email_outbox (user_id, recipient, kind, "
                          "subject, body, code, token_hash, link, redirect_to) "
                          "values ($1, $2, $3, $4, $5, $6, $7, $8, $9)"),
        {m.userId.toUtf8(), m.recipient.toUtf8(), m.type.toUtf8(), subject.toUtf8(), body.toUtf8(),
         code.toUtf8(),
         m.type == QLatin1String("reauthentication") ? std::nullopt : AuthHttp::nullable(linkToken),
         AuthHttp::nullable(link), AuthHttp::nullable(m.redirectTo)});
    // Logs the type only, leaving out recipient, code and link.
    qCDebug(lcAuth) << "queued" << m.type << "message";
}

void AuthMailer::notice(const QString& userId, const QString& recipient, const QString& kind,
                        const QString& subject, const QString& body) {
    AuthHttp::must(
        m_db,
        QByteArrayLiteral("insert into auth.email_outbox (user_id, recipient, kind, "
                          "subject, body) values ($1, $2, $3, $4, $5)"),
        {userId.toUtf8(), recipient.toUtf8(), kind.toUtf8(), subject.toUtf8(), body.toUtf8()});
    qCDebug(lcAuth) << "queued" << kind << "notice";
}

} // namespace halvio::backend
