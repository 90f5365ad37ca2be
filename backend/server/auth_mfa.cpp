/*
 * Runs the life of a TOTP factor, from a new secret through a proven code to removal. handle()
 * first makes requireUser() fill the caller's id, session and level, which the private steps rely
 * on. enroll() stores an unproven factor, challenge() opens an expiring row for it, and verify()
 * checks a code against both, marks the factor verified and raises the session to aal2. Each step
 * works in its own transaction: an early return rolls back, so a refusal that must record
 * something commits first.
 */
#include "backend/server/auth_mfa.h"

#include "backend/server/auth_attempt_limit.h"
#include "backend/server/auth_http.h"
#include "backend/server/auth_qr_code.h"
#include "backend/server/auth_sessions.h"
#include "backend/server/auth_totp.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

namespace halvio::backend {

namespace {

// Wrong codes one challenge takes: the third deletes it.
constexpr int kChallengeAttempts = 3;

// Unverified factors count towards this as well.
constexpr int kMaxFactors = 10;

HttpResponse factorNotFound() {
    return AuthHttp::error(404, QStringLiteral("mfa_factor_not_found"),
                           QStringLiteral("Factor not found"));
}

// An enrolled factor that was never proven with a code does not count.
bool hasVerifiedFactor(AuthCall& call) {
    return AuthHttp::must(call.db,
                          QByteArrayLiteral("select 1 from auth.mfa_factors where user_id = "
                                            "$1::uuid and status = 'verified'"),
                          {call.userId.toUtf8()})
               .rows() > 0;
}

HttpResponse insufficientAal() {
    return AuthHttp::error(403, QStringLiteral("insufficient_aal"),
                           QStringLiteral("AAL2 required to manage factors of a user who has a "
                                          "verified factor"));
}

} // namespace

HttpResponse AuthMfa::handle(AuthCall& call) {
    // Comes before routing, so an unknown route without a valid user gets the auth error and not a
    // 404.
    if (auto denied = call.requireUser())
        return *denied;
    const QStringList parts = call.route.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // parts[0] == "factors"
    const QByteArray& m = call.req.method;
    if (parts.size() == 1 && m == "POST")
        return enroll(call);
    if (parts.size() >= 2) {
        const QString id = parts.at(1);
        // The id is later cast to uuid in SQL, where bad text would fail the statement and make
        // must() throw; checked here, it is a plain 404.
        if (QUuid::fromString(id).isNull())
            return factorNotFound();
        if (parts.size() == 2 && m == "DELETE")
            return unenroll(call, id);
        if (parts.size() == 3 && m == "POST" && parts.at(2) == QLatin1String("challenge"))
            return challenge(call, id);
        if (parts.size() == 3 && m == "POST" && parts.at(2) == QLatin1String("verify"))
            return verify(call, id);
    }
    return AuthHttp::error(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

HttpResponse AuthMfa::enroll(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    if (body->value(QLatin1String("factor_type")).toString() != QLatin1String("totp"))
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("Only the totp factor type is supported"));
    // A first factor can be enrolled at aal1. Once one is verified, adding another needs aal2, so
    // a session that has not passed the existing factor cannot add its own.
    if (call.aal != QLatin1String("aal2") && hasVerifiedFactor(call))
        return insufficientAal();
    const QString friendlyName = body->value(QLatin1String("friendly_name")).toString();
    QString issuer = body->value(QLatin1String("issuer")).toString().trimmed();
    if (issuer.isEmpty())
        issuer = QStringLiteral("Halvio");
    const QByteArray uid = call.userId.toUtf8();

    AuthHttp::Transaction tx(call.db);
    // One statement fetches the number of factors, how many share the name, and the e-mail for the
    // URI. An aggregate without group by returns one row even for a user with no factors, so row 0
    // is there to read. An empty name is exempt from the clash test, so several unnamed factors
    // may exist.
    const PgResult counts = AuthHttp::must(
        call.db,
        QByteArrayLiteral("select count(*), count(*) filter (where friendly_name = $2 and $2 <> "
                          "''), (select coalesce(email, '') from auth.users where id = $1::uuid) "
                          "from auth.mfa_factors where user_id = $1::uuid"),
        {uid, friendlyName.toUtf8()});
    if (counts.value(0, 0).toInt() >= kMaxFactors)
        return AuthHttp::error(422, QStringLiteral("too_many_enrolled_mfa_factors"),
                               QStringLiteral("Maximum number of enrolled factors reached"));
    if (counts.value(0, 1).toInt() > 0)
        return AuthHttp::error(422, QStringLiteral("mfa_factor_name_conflict"),
                               QStringLiteral("A factor with the friendly name already exists"));
    const QString secret = AuthTotp::generateSecret();
    const QString uri = AuthTotp::uri(issuer, counts.text(0, 2), secret);
    const PgResult f = AuthHttp::must(
        call.db,
        QByteArrayLiteral("insert into auth.mfa_factors (user_id, friendly_name, factor_type, "
                          "secret) values ($1::uuid, $2, 'totp', $3) returning id"),
        {uid, friendlyName.toUtf8(), secret.toUtf8()});
    tx.commit();
    // The secret goes out as text, inside the URI and as a picture. qr_code is empty when the URI
    // is too long to encode.
    return AuthHttp::ok(QJsonObject{
        {QStringLiteral("id"), f.text(0, 0)},
        {QStringLiteral("type"), QStringLiteral("totp")},
        {QStringLiteral("friendly_name"), friendlyName},
        {QStringLiteral("totp"), QJsonObject{{QStringLiteral("qr_code"), AuthQrCode::svg(uri)},
                                             {QStringLiteral("secret"), secret},
                                             {QStringLiteral("uri"), uri}}}});
}

HttpResponse AuthMfa::challenge(AuthCall& call, const QString& factorId) {
    AuthHttp::Transaction tx(call.db);
    // The update doubles as the ownership check: a factor of another user matches no row and looks
    // missing.
    const PgResult f = AuthHttp::must(
        call.db,
        QByteArrayLiteral("update auth.mfa_factors set last_challenged_at = now() where id = "
                          "$1::uuid and user_id = $2::uuid returning factor_type"),
        {factorId.toUtf8(), call.userId.toUtf8()});
    if (f.rows() == 0)
        return factorNotFound();
    // Only factor_id is given, so id and expiry come from the table and are read back; the expiry
    // goes out as epoch seconds.
    const PgResult c = AuthHttp::must(
        call.db,
        QByteArrayLiteral("insert into auth.mfa_challenges (factor_id) values ($1::uuid) "
                          "returning id, extract(epoch from expires_at)::bigint"),
        {factorId.toUtf8()});
    tx.commit();
    return AuthHttp::ok(QJsonObject{{QStringLiteral("id"), c.text(0, 0)},
                                    {QStringLiteral("type"), f.text(0, 0)},
                                    {QStringLiteral("expires_at"), c.value(0, 1).toLongLong()}});
}

HttpResponse AuthMfa::verify(AuthCall& call, const QString& factorId) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    const QString challengeId = body->value(QLatin1String("challenge_id")).toString();
    const QString code = body->value(QLatin1String("code")).toString().trimmed();
    if (QUuid::fromString(challengeId).isNull())
        return AuthHttp::error(422, QStringLiteral("mfa_challenge_expired"),
                               QStringLiteral("Challenge not found"));
    // Wrong codes count against the factor: a few lock it for a growing while.
    const QList<AuthAttemptLimit::Subject> limit{
        {QStringLiteral("totp:factor"), factorId, AuthAttemptLimit::kPerFactor},
        {QStringLiteral("totp:client"), call.req.peer.toString(), AuthAttemptLimit::kPerClient}};
    // Asked before the secret is read, so a locked factor or client is refused even with the right
    // code.
    if (auto locked = AuthAttemptLimit::check(call.db, limit))
        return *locked;
    AuthHttp::Transaction tx(call.db);
    // The row lock makes two requests with the same code take turns. The second waits, then reads
    // the last_used_step written by the first and is seen as a replay.
    const PgResult f = AuthHttp::must(
        call.db,
        QByteArrayLiteral("select secret, last_used_step from auth.mfa_factors where id = "
                          "$1::uuid and user_id = $2::uuid for update"),
        {factorId.toUtf8(), call.userId.toUtf8()});
    if (f.rows() == 0)
        return factorNotFound();
    const PgResult c = AuthHttp::must(
        call.db,
        QByteArrayLiteral("select expires_at < now() from auth.mfa_challenges where id = "
                          "$1::uuid and factor_id = $2::uuid for update"),
        {challengeId.toUtf8(), factorId.toUtf8()});
    if (c.rows() == 0 || c.value(0, 0) == "t") {
        AuthHttp::must(call.db,
                       QByteArrayLiteral("delete from auth.mfa_challenges where id = $1::uuid"),
                       {challengeId.toUtf8()});
        // Without this commit the destructor would undo the delete.
        tx.commit();
        return AuthHttp::error(422, QStringLiteral("mfa_challenge_expired"),
                               QStringLiteral("MFA challenge has expired, verify against another "
                                              "challenge or create a new challenge."));
    }
    // Gives the time step the code belongs to, or nothing. If step 100 was the last accepted, a
    // code matching 99 or 100 is a replay and 101 passes; a null last_used_step means there is
    // nothing to compare with yet.
    const auto step = AuthTotp::match(f.text(0, 0), code, QDateTime::currentSecsSinceEpoch());
    // A code is accepted once: a step at or before the last accepted one is a replay.
    const bool replay = step && !f.isNullAt(0, 1) && *step <= f.value(0, 1).toLongLong();
    if (!step || replay) {
        // The challenge dies after a few wrong codes.
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.mfa_challenges set failed_attempts = "
                                         "failed_attempts + 1 where id = $1::uuid"),
                       {challengeId.toUtf8()});
        // Runs after the increment, so the count includes this try: 2 becomes 3 and the row goes.
        AuthHttp::must(call.db,
                       QByteArrayLiteral("delete from auth.mfa_challenges where id = $1::uuid "
                                         "and failed_attempts >= $2::int"),
                       {challengeId.toUtf8(), QByteArray::number(kChallengeAttempts)});
        // Works on the connection with the open transaction, so the commit has to follow it.
        AuthAttemptLimit::failed(call.db, limit);
        tx.commit();
        return AuthHttp::error(422, QStringLiteral("mfa_verification_failed"),
                               QStringLiteral("Invalid TOTP code entered"));
    }
    AuthAttemptLimit::succeeded(call.db, limit);
    AuthHttp::must(call.db,
                   QByteArrayLiteral("delete from auth.mfa_challenges where id = $1::uuid"),
                   {challengeId.toUtf8()});
    // The first accepted code turns an enrolled factor into a verified one. Storing the step is
    // what lets the next call spot a replay.
    AuthHttp::must(call.db,
                   QByteArrayLiteral("update auth.mfa_factors set status = 'verified', "
                                     "last_used_step = $2::bigint, updated_at = now() "
                                     "where id = $1::uuid"),
                   {factorId.toUtf8(), QByteArray::number(*step)});
    // Puts a fresh totp entry at the front of amr and carries over the entries of other methods,
    // so repeated verifies do not pile up totp entries.
    AuthHttp::must(
        call.db,
        QByteArrayLiteral("update auth.sessions set aal = 'aal2', factor_id = $2::uuid, amr = "
                          "jsonb_build_array(jsonb_build_object('method', 'totp', 'timestamp', "
                          "extract(epoch from now())::bigint)) || (select coalesce(jsonb_agg(e), "
                          "'[]'::jsonb) from jsonb_array_elements(amr) e where e ->> 'method' "
                          "<> 'totp'), updated_at = now() where id = $1::uuid"),
        {call.sessionId.toUtf8(), factorId.toUtf8()});
    // Older refresh tokens of the session would still work, but they only ever yield the
    // session's current level, which is now aal2.
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    // Placed after the update, so the session is reissued from the raised row, and before the
    // commit, so a throw here undoes the whole verify.
    const QJsonObject session = sessions.reissue(call.sessionId);
    tx.commit();
    // Optional, and told only after the commit, when the change is final.
    if (call.secondFactorUsers)
        call.secondFactorUsers->refresh(call.db, call.userId);
    return AuthHttp::ok(session);
}

HttpResponse AuthMfa::unenroll(AuthCall& call, const QString& factorId) {
    AuthHttp::Transaction tx(call.db);
    // Settles ownership for the rest of the method, whose delete and update go by factor id alone.
    const PgResult f = AuthHttp::must(
        call.db,
        QByteArrayLiteral("select status from auth.mfa_factors where id = $1::uuid and user_id = "
                          "$2::uuid"),
        {factorId.toUtf8(), call.userId.toUtf8()});
    if (f.rows() == 0)
        return factorNotFound();
    // Even an unverified factor needs aal2 to be removed once the user has a verified one.
    if (call.aal != QLatin1String("aal2") && hasVerifiedFactor(call))
        return insufficientAal();
    AuthHttp::must(call.db, QByteArrayLiteral("delete from auth.mfa_factors where id = $1::uuid"),
                   {factorId.toUtf8()});
    // Sessions raised by this factor drop back to one factor.
    AuthHttp::must(call.db,
                   QByteArrayLiteral("update auth.sessions set aal = 'aal1', factor_id = null "
                                     "where factor_id = $1::uuid"),
                   {factorId.toUtf8()});
    tx.commit();
    if (call.secondFactorUsers)
        call.secondFactorUsers->refresh(call.db, call.userId);
    return AuthHttp::ok(QJsonObject{{QStringLiteral("id"), factorId}});
}

} // namespace halvio::backend
