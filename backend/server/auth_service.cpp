/*
 * Answers the HTTP calls of the auth service: sign-up, sign-in, e-mailed codes and links, changes
 * to one's own account, and logout. Each request becomes an AuthCall, which dispatch hands to one
 * handler; that checks its input and then works in SQL on call.db, usually inside a transaction.
 * The e-mail flows share one path: a handler sends a one-time token, consume later claims it,
 * applyToken records what it proves, and a session or a PKCE code follows. A handler that returns
 * before its commit keeps none of that transaction's changes, so the order of failure counts,
 * commits and returns matters.
 */
#include "backend/server/auth_service.h"

#include "backend/server/auth_admin.h"
#include "backend/server/auth_attempt_limit.h"
#include "backend/server/auth_http.h"
#include "backend/server/auth_mailer.h"
#include "backend/server/auth_mfa.h"
#include "backend/server/auth_password.h"
#include "backend/server/auth_secrets.h"
#include "backend/server/auth_sessions.h"
#include "backend/server/server.h"
#include "backend/server/worker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace halvio::backend {

namespace {

// The caller's address and program, kept on a new session (the sign-in history shows them and
// a new one raises a sign-in alert). Behind a proxy the server trusts, the caller is the address
// that proxy added last to the forwarded list; anyone else is the connection's own address.
QString clientAddress(const AuthCall& call) {
    // A dual-stack socket reports an IPv4 caller as an IPv4-mapped IPv6 address. Turning it back
    // into plain IPv4 makes the text comparison with trustedProxies work and keeps one spelling
    // per caller in the sessions.
    QHostAddress peer = call.req.peer;
    bool mapped = false;
    const QHostAddress v4(peer.toIPv4Address(&mapped));
    if (mapped)
        peer = v4;
    if (peer.isNull())
        return {};
    if (call.trustedProxies.contains(peer.toString())) {
        // Earlier items of the header may have been written by the caller, so they are ignored. A
        // missing header splits into one empty item, which parses to a null address, and the
        // proxy's own address is used instead.
        const QByteArray forwarded =
            call.req.header(QByteArrayLiteral("x-forwarded-for")).split(',').last().trimmed();
        if (const QHostAddress caller(QString::fromLatin1(forwarded)); !caller.isNull())
            return caller.toString();
    }
    return peer.toString();
}

// The header is free text of any length from the caller, so it is cut to 500 characters before it
// goes into a session.
QString clientProgram(const AuthCall& call) {
    return QString::fromUtf8(call.req.header(QByteArrayLiteral("user-agent"))).left(500);
}

} // namespace

namespace {

// The minimum counts QString units and the maximum counts UTF-8 bytes: 40 two-byte letters make 80
// bytes and are refused as too long. The answers in weakPassword spell out both numbers, so they
// must change together with these.
constexpr int kMinPasswordLength = 6;
constexpr int kMaxPasswordLength = 72;
// A code is found while its failed_attempts is below this. After the fifth miss the count is 5,
// and even the right code no longer works.
constexpr int kMaxCodeAttempts = 5;
// A password sign-in this recent counts as knowing the password for an e-mail change.
constexpr int kFreshSignInSeconds = 600;

// A missing key and a value of another type both read as an empty string. A code sent as a JSON
// number therefore counts as absent.
QString str(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

// An unknown address and a wrong password both end here, so the answer does not tell which of the
// two was wrong.
HttpResponse invalidCredentials() {
    return AuthHttp::error(400, QStringLiteral("invalid_credentials"),
                           QStringLiteral("Invalid login credentials"));
}

// Wrong, used, expired and exhausted tokens share this answer; consume does not tell its callers
// which case it met.
HttpResponse otpExpired() {
    return AuthHttp::error(403, QStringLiteral("otp_expired"),
                           QStringLiteral("Token has expired or is invalid"));
}

HttpResponse invalidEmail() {
    return AuthHttp::error(400, QStringLiteral("validation_failed"),
                           QStringLiteral("Unable to validate email address: invalid format"));
}

// nullopt when the password is acceptable, else the weak_password answer.
std::optional<HttpResponse> weakPassword(const QString& password) {
    if (password.size() >= kMinPasswordLength && password.toUtf8().size() <= kMaxPasswordLength)
        return std::nullopt;
    HttpResponse r =
        AuthHttp::error(422, QStringLiteral("weak_password"),
                        password.size() < kMinPasswordLength
                            ? QStringLiteral("Password should be at least 6 characters.")
                            : QStringLiteral("Password cannot be longer than 72 characters"));
    // The common error body has no place for reasons, so it is parsed, given the extra object and
    // written back. The remaining fields stay as AuthHttp::error made them.
    QJsonObject o = QJsonDocument::fromJson(r.body).object();
    o.insert(QStringLiteral("weak_password"),
             QJsonObject{{QStringLiteral("reasons"), QJsonArray{QStringLiteral("length")}}});
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

// PKCE fields of an e-mail-sending request: both absent, or a challenge with a known method.
std::optional<HttpResponse> pkceFields(const QJsonObject& body, QString* challenge,
                                       QString* method) {
    *challenge = str(body, "code_challenge");
    *method = str(body, "code_challenge_method").toLower();
    if (challenge->isEmpty() && method->isEmpty())
        return std::nullopt;
    if (challenge->isEmpty() ||
        (*method != QLatin1String("s256") && *method != QLatin1String("plain")))
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("PKCE flow requires code_challenge_method and "
                                              "code_challenge"));
    return std::nullopt;
}

// Token kinds a verify type accepts.
QStringList tokenTypesFor(const QString& verifyType) {
    // An address that is not yet confirmed gets a "signup" token even when it asked for a magic
    // link, as otp does. Without the second kind here, the code in that mail would be turned down
    // when the app verifies it as "email" or "magiclink".
    if (verifyType == QLatin1String("email") || verifyType == QLatin1String("magiclink"))
        return {QStringLiteral("magiclink"), QStringLiteral("signup")};
    // A change of address is confirmed from both addresses, in either order.
    if (verifyType == QLatin1String("email_change"))
        return {verifyType, QStringLiteral("email_change_current")};
    if (verifyType == QLatin1String("signup") || verifyType == QLatin1String("recovery") ||
        verifyType == QLatin1String("invite"))
        return {verifyType};
    // An empty list means the type is not supported. Both verify handlers stop on it before they
    // call consume.
    return {};
}

// Writes a PostgreSQL array literal such as {magiclink,signup}. Nothing is quoted or escaped, so
// the items must be plain words without commas, quotes or braces; the fixed names from
// tokenTypesFor are.
QByteArray pgArray(const QStringList& items) {
    return "{" + items.join(QLatin1Char(',')).toUtf8() + "}";
}

// What the claimed token row held, copied out so that the handlers can finish the flow without
// reading the row again. The PKCE fields are empty when the mail was requested without a
// challenge.
struct Consumed {
    QString userId;
    QString type;
    QString relatesTo;
    QString redirectTo;
    QString codeChallenge;
    QString codeChallengeMethod;
    // Unset stands for SQL NULL and is passed on as such. applyToken relies on that: its coalesce
    // keeps the user's present password when the token brought none.
    std::optional<QByteArray> passwordHash;
};

// Uses a one-time token found by its code (with the address) or by its link token.
std::optional<Consumed> consume(AuthCall& call, const QStringList& types, const QString& email,
                                const QString& code, const QString& linkToken) {
    PgResult r;
    // A link token wins over a code when both are given. Callers must make sure that the link
    // token or the address and code are filled, because an empty link token silently selects the
    // search by code.
    if (!linkToken.isEmpty()) {
        r = AuthHttp::must(
            call.db,
            QByteArrayLiteral(
                "update auth.one_time_tokens set used_at = now() where link_hash = $1 and "
                "token_type = any($2::text[]) and used_at is null and expires_at > now() "
                "returning user_id, token_type, relates_to, redirect_to, code_challenge, "
                "code_challenge_method, password_hash"),
            {AuthSecrets::sha256Hex(linkToken).toUtf8(), pgArray(types)});
    } else {
        // Claiming and checking are one statement, so of two requests with the same code only one
        // gets the row. The newest matching token is taken, and "for update" makes a rival wait
        // and then see used_at set.
        r = AuthHttp::must(
            call.db,
            QByteArrayLiteral(
                "update auth.one_time_tokens set used_at = now() where id = ("
                "select id from auth.one_time_tokens where relates_to = $1 and "
                "token_type = any($2::text[]) and code_hash = $3 and used_at is null and "
                "expires_at > now() and failed_attempts < $4::int "
                "order by created_at desc limit 1 for update) "
                "returning user_id, token_type, relates_to, redirect_to, code_challenge, "
                "code_challenge_method, password_hash"),
            {email.toUtf8(), pgArray(types), AuthSecrets::sha256Hex(code).toUtf8(),
             QByteArray::number(kMaxCodeAttempts)});
        // The count goes up on each unused token of these kinds for the address, not on one row,
        // because a wrong code does not say which token was meant. The caller has to commit even
        // though it answers with an error, or the count is lost.
        if (r.rows() == 0) {
            // Six digits are guessable: a few wrong tries end the live codes of the address.
            AuthHttp::must(call.db,
                           QByteArrayLiteral("update auth.one_time_tokens set failed_attempts = "
                                             "failed_attempts + 1 where relates_to = $1 and "
                                             "token_type = any($2::text[]) and used_at is null"),
                           {email.toUtf8(), pgArray(types)});
        }
    }
    if (r.rows() == 0)
        return std::nullopt;
    // The column numbers follow the "returning" lists above. Both statements must keep the same
    // columns in the same order.
    return Consumed{r.text(0, 0),
                    r.text(0, 1),
                    r.text(0, 2),
                    r.text(0, 3),
                    r.text(0, 4),
                    r.text(0, 5),
                    r.isNullAt(0, 6) ? std::nullopt : std::optional<QByteArray>(r.value(0, 6))};
}

// Done lets the caller go on to a session. HalfConfirmed must be committed but gives no session,
// and Refused is answered without a commit, so the token stays unused.
enum class Applied { Done, HalfConfirmed, Refused };

// Applies what a used token confirms. Refused when the change cannot be made (address taken).
Applied applyToken(AuthCall& call, const Consumed& c) {
    // The two confirmations are bits: the new address sets 1, the current one sets 2. If the
    // current one comes first, the status goes from 0 to 2 and the change waits; the new one then
    // makes 2 | 1 = 3. Confirming the same side twice adds nothing.
    const bool toNew = c.type == QLatin1String("email_change");
    if (toNew || c.type == QLatin1String("email_change_current")) {
        // Both addresses must confirm before the change is made.
        const PgResult half = AuthHttp::must(
            call.db,
            QByteArrayLiteral("update auth.users set email_change_confirm_status = "
                              "email_change_confirm_status | $2::smallint where id = $1::uuid "
                              "and email_change is not null "
                              "returning email_change_confirm_status, email_change"),
            {c.userId.toUtf8(), toNew ? QByteArray("1") : QByteArray("2")});
        // No row means that no change is pending any more, for example because it was completed
        // before this token was used.
        if (half.rows() == 0)
            return Applied::Refused;
        if (half.value(0, 0) != "3")
            return Applied::HalfConfirmed;
        // The address was free when the change was requested, but someone may have registered it
        // while the mails were waiting. It is therefore looked up again just before the switch.
        const QByteArray newEmail = half.value(0, 1);
        const PgResult taken = AuthHttp::must(
            call.db,
            QByteArrayLiteral("select 1 from auth.users where email = $1 and id <> $2::uuid"),
            {newEmail, c.userId.toUtf8()});
        if (taken.rows() > 0)
            return Applied::Refused;
        // The pending fields are cleared in the same statement that moves the address, so a
        // leftover change token finds nothing to confirm. The identity row carries its own copy of
        // the address and is updated next to keep the two equal.
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set email = email_change, "
                                         "email_change = null, email_change_sent_at = null, "
                                         "email_change_confirm_status = 0, email_confirmed_at = "
                                         "coalesce(email_confirmed_at, now()), updated_at = now() "
                                         "where id = $1::uuid"),
                       {c.userId.toUtf8()});
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.identities set identity_data = "
                                         "identity_data || jsonb_build_object('email', $2::text), "
                                         "updated_at = now() where user_id = $1::uuid and "
                                         "provider = 'email'"),
                       {c.userId.toUtf8(), newEmail});
        return Applied::Done;
    }
    // Proving the address installs the password that came with this token, never one left
    // by an earlier sign-up of the same address.
    AuthHttp::must(call.db,
                   QByteArrayLiteral("update auth.users set encrypted_password = case when "
                                     "email_confirmed_at is null then coalesce($2, "
                                     "encrypted_password) else encrypted_password end, "
                                     "email_confirmed_at = coalesce(email_confirmed_at, now()), "
                                     "updated_at = now() where id = $1::uuid"),
                   {c.userId.toUtf8(), c.passwordHash});
    // PostgreSQL computes each assignment from the old row, so the password case above still sees
    // email_confirmed_at as null although the same statement sets it. For an address confirmed
    // earlier the password stays as it is. The identity's own flag follows here.
    AuthHttp::must(call.db,
                   QByteArrayLiteral("update auth.identities set identity_data = identity_data "
                                     "|| '{\"email_verified\": true}' where user_id = $1::uuid "
                                     "and provider = 'email'"),
                   {c.userId.toUtf8()});
    return Applied::Done;
}

// Sent in place of a session: one side of an address change has agreed, which proves too little to
// sign anybody in.
QJsonObject otherAddressPending() {
    return QJsonObject{{QStringLiteral("msg"),
                        QStringLiteral("Confirmation link accepted. Please proceed to confirm "
                                       "link sent to the other email")}};
}

// This name goes into the new session as the way the user signed in. updateUser accepts only
// "password" as a fresh sign-in, so a session opened through any mailed token does not pass for
// one.
QString amrMethodFor(const QString& tokenType) {
    if (tokenType == QLatin1String("recovery"))
        return QStringLiteral("recovery");
    if (tokenType == QLatin1String("invite"))
        return QStringLiteral("invite");
    return QStringLiteral("otp");
}

// The user row by address: id, password hash, confirmed, banned.
struct UserRow {
    QString id;
    QByteArray hash;
    bool confirmed = false;
    bool banned = false;
};

// Compares the address exactly as stored, so callers normalise it first. Deleted accounts count as
// unknown, and a null banned_until gives "not banned" through the coalesce.
std::optional<UserRow> userByEmail(PgConnection& db, const QString& email) {
    const PgResult r = AuthHttp::must(
        db,
        QByteArrayLiteral("select id, encrypted_password, email_confirmed_at is not null, "
                          "coalesce(banned_until > now(), false) from auth.users "
                          "where email = $1 and deleted_at is null"),
        {email.toUtf8()});
    if (r.rows() == 0)
        return std::nullopt;
    // PostgreSQL sends booleans as the text "t" or "f", hence the comparisons.
    return UserRow{r.text(0, 0), r.value(0, 1), r.value(0, 2) == "t", r.value(0, 3) == "t"};
}

// Who a guess at a secret counts against: the address (or account) and the client address.
QList<AuthAttemptLimit::Subject> guessers(AuthCall& call, const QString& kind,
                                          const QString& account) {
    // Each guess counts twice, once for the account and once for the client, so neither many
    // clients on one account nor one client on many accounts goes uncounted. The kind is part of
    // the key, which keeps wrong codes from using up the password allowance.
    const int allowed = kind == QLatin1String("code") ? AuthAttemptLimit::kCodesPerAddress
                                                      : AuthAttemptLimit::kPerAddress;
    return {
        {kind + QStringLiteral(":account"), account, allowed},
        {kind + QStringLiteral(":client"), call.req.peer.toString(), AuthAttemptLimit::kPerClient}};
}

// The password of the newest live sign-up confirmation, empty when there is none.
QByteArray pendingPassword(PgConnection& db, const QString& userId) {
    // Sign-up does not write the password to the user row; it waits on the confirmation token.
    // This reads it back for a sign-in before confirmation and for resend, which has to carry it
    // over to the new token.
    const PgResult r = AuthHttp::must(
        db,
        QByteArrayLiteral("select password_hash from auth.one_time_tokens where user_id = "
                          "$1::uuid and token_type = 'signup' and used_at is null and "
                          "expires_at > now() and password_hash is not null "
                          "order by created_at desc limit 1"),
        {userId.toUtf8()});
    return r.rows() > 0 ? r.value(0, 0) : QByteArray();
}

} // namespace

void AuthService::registerRoutes(Server& server) {
    // The list is read once, here, and requests use the stored copy. An edit to the settings file
    // has no effect until the routes are registered again.
    m_redirects = AuthRedirectPolicy::fromSettingsFile(server.settings().dataDir);
    Server::RouteOptions options;
    options.rejectBadToken = false; // the endpoints word token errors themselves
    options.shape = Server::ErrorShape::Auth;
    options.needsAccountLevel = false; // where the code is given
    // The handler captures this object, so the service must outlive the server's routes.
    server.addRoute(
        QStringLiteral("/auth/v1"),
        [this](const HttpRequest& req, const RequestContext& ctx, Worker& w) {
            Server& s = w.server();
            // The values are matched to AuthCall's members by position, so a new member there
            // needs its value at the same place here. The route is the path without its prefix:
            // "/auth/v1/token" becomes "/token".
            AuthCall call{req,
                          ctx,
                          w.admin(),
                          s.jwt(),
                          s.publicUrl(),
                          m_redirects,
                          req.path.mid(int(qstrlen("/auth/v1"))),
                          {},
                          {},
                          {},
                          &s.secondFactorUsers(),
                          s.settings().trustedProxies};
            return dispatch(call);
        },
        options);
}

void AuthService::start(Server& server) {
    QString error;
    // A failed load is logged and start still returns normally; it has no way to report the
    // failure to its caller.
    if (!server.secondFactorUsers().load(server.adminConnInfo(), &error))
        qCWarning(lcAuth) << "accounts with a second factor not read:" << error;
}

HttpResponse AuthService::dispatch(AuthCall& call) {
    const QByteArray& m = call.req.method;
    const QString& r = call.route;
    // These two groups are handed over before the method is looked at, so their handlers sort out
    // the methods themselves.
    if (r.startsWith(QLatin1String("/factors")))
        return AuthMfa::handle(call);
    if (r.startsWith(QLatin1String("/admin/")))
        return AuthAdmin::handle(call);
    if (m == "POST") {
        if (r == QLatin1String("/signup"))
            return signup(call);
        if (r == QLatin1String("/token"))
            return token(call);
        if (r == QLatin1String("/otp") || r == QLatin1String("/magiclink"))
            return otp(call);
        if (r == QLatin1String("/verify"))
            return verifyPost(call);
        if (r == QLatin1String("/resend"))
            return resend(call);
        if (r == QLatin1String("/recover"))
            return recover(call);
        if (r == QLatin1String("/logout"))
            return logout(call);
    } else if (m == "GET" || m == "HEAD") {
        if (r == QLatin1String("/user"))
            return getUser(call);
        // A HEAD (link preview, mail scanner) must not use up the link.
        if (r == QLatin1String("/verify") && m == "GET")
            return verifyLink(call);
        if (r == QLatin1String("/reauthenticate"))
            return reauthenticate(call);
        if (r == QLatin1String("/health"))
            return AuthHttp::ok(QJsonObject{{QStringLiteral("name"), QStringLiteral("auth")}});
        // Fixed answers: e-mail is the one sign-in offered, sign-up is open, and new addresses
        // have to be confirmed. They must be kept in step with what signup does.
        if (r == QLatin1String("/settings"))
            return AuthHttp::ok(QJsonObject{
                {QStringLiteral("external"), QJsonObject{{QStringLiteral("email"), true}}},
                {QStringLiteral("disable_signup"), false},
                {QStringLiteral("mailer_autoconfirm"), false}});
    } else if (m == "PUT") {
        if (r == QLatin1String("/user"))
            return updateUser(call);
    }
    // A known path called with the wrong method ends here too, as does HEAD on the verify link.
    return AuthHttp::error(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

// What sign-up answers for an address it has not seen: the same rows made and read back inside a
// savepoint that is then undone, so the shape, times and fresh ids are a new user's own.
QJsonObject AuthService::standInSignupUser(AuthCall& call, const QString& email,
                                           const QByteArray& meta) {
    // A savepoint needs an open transaction, so the caller must have begun one. Rolling back to it
    // removes the rows made below and leaves the caller's transaction usable for the notice that
    // follows.
    AuthHttp::must(call.db, QByteArrayLiteral("savepoint stand_in_signup"));
    // The real address already belongs to a user, so the temporary row gets a random one that
    // cannot clash with it.
    const QString placeholder =
        QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral("@stand-in.invalid");
    const PgResult u = AuthHttp::must(
        call.db,
        QByteArrayLiteral("insert into auth.users (email, raw_user_meta_data, "
                          "confirmation_sent_at) values ($1, $2::jsonb, now()) returning id"),
        {placeholder.toUtf8(), meta});
    const QString id = u.text(0, 0);
    AuthHttp::must(call.db,
                   QByteArrayLiteral("insert into auth.identities (provider_id, user_id, "
                                     "identity_data, provider) values ($1::text, $1::text::uuid, "
                                     "jsonb_build_object('sub', $1::text, 'email', $2::text, "
                                     "'email_verified', false, 'phone_verified', false), "
                                     "'email')"),
                   {id.toUtf8(), email.toUtf8()});
    // The rows are read through the same userJson as a real sign-up. A field added there appears
    // in this answer as well, without a change here.
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    QJsonObject user = sessions.userJson(id);
    AuthHttp::must(call.db, QByteArrayLiteral("rollback to savepoint stand_in_signup"));
    user.insert(QStringLiteral("email"), email);
    QJsonArray identities = user.value(QStringLiteral("identities")).toArray();
    // toObject returns a copy, so the changed identity has to be written back into the array, and
    // the array into the user below.
    for (qsizetype i = 0; i < identities.size(); ++i) {
        QJsonObject identity = identities[i].toObject();
        identity.insert(QStringLiteral("email"), email);
        identities[i] = identity;
    }
    user.insert(QStringLiteral("identities"), identities);
    return user;
}

HttpResponse AuthService::signup(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    // A body without the "email" key is taken as an anonymous sign-up and gets its own error. An
    // empty or malformed address is caught further down by validEmail.
    if (!body->contains(QLatin1String("email")))
        return AuthHttp::error(422, QStringLiteral("anonymous_provider_disabled"),
                               QStringLiteral("Anonymous sign-ins are disabled"));
    const QString email = AuthHttp::normaliseEmail(str(*body, "email"));
    const QString password = str(*body, "password");
    if (!AuthHttp::validEmail(email))
        return invalidEmail();
    if (auto weak = weakPassword(password))
        return *weak;
    QString redirect, challenge, method;
    if (auto bad = call.redirectTo(&redirect))
        return *bad;
    if (auto bad = pkceFields(*body, &challenge, &method))
        return *bad;
    // Anything but an object is treated as no data here, whereas updateUser turns it down.
    const QJsonValue data = body->value(QLatin1String("data"));
    const QByteArray meta = QJsonDocument(data.isObject() ? data.toObject() : QJsonObject{})
                                .toJson(QJsonDocument::Compact);
    // Hashing is slow on purpose, so it is done before the address is looked up. If only new
    // addresses paid for it, the response time would tell them from registered ones.
    const QByteArray hash = AuthPassword::hash(password);
    if (hash.isEmpty())
        throw std::runtime_error("password hashing failed");

    // User, identity and confirmation token belong together: if a later step fails, no user is
    // left behind without a way to confirm.
    AuthHttp::Transaction tx(call.db);
    AuthMailer mailer(call.db, call.publicUrl);
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    QString userId;
    if (const auto existing = userByEmail(call.db, email)) {
        if (existing->confirmed) {
            // A registered address gets the answer a new one gets, so sign-up tells nobody
            // who has an account; its owner hears of the attempt.
            const QJsonObject stand = standInSignupUser(call, email, meta);
            mailer.notice(existing->id, email, QStringLiteral("signup_existing"),
                          QStringLiteral("Someone tried to sign up with your address"),
                          QStringLiteral("An account with this e-mail address already exists. "
                                         "If this was you, sign in or reset your password; "
                                         "otherwise you can ignore this message.\n"));
            tx.commit();
            return AuthHttp::ok(stand);
        }
        // Still unconfirmed: a new confirmation goes out carrying this password; the one
        // before it dies with its token.
        userId = existing->id;
    } else {
        // The password waits on the confirmation token until the address is proven.
        const PgResult u =
            AuthHttp::must(call.db,
                           QByteArrayLiteral("insert into auth.users (email, raw_user_meta_data) "
                                             "values ($1, $2::jsonb) returning id"),
                           {email.toUtf8(), meta});
        userId = u.text(0, 0);
        AuthHttp::must(
            call.db,
            QByteArrayLiteral("insert into auth.identities (provider_id, user_id, "
                              "identity_data, provider) values ($1::text, $1::text::uuid, "
                              "jsonb_build_object('sub', $1::text, 'email', $2::text, "
                              "'email_verified', false, 'phone_verified', false), "
                              "'email')"),
            {userId.toUtf8(), email.toUtf8()});
    }
    AuthHttp::must(call.db,
                   QByteArrayLiteral("update auth.users set confirmation_sent_at = now() "
                                     "where id = $1::uuid"),
                   {userId.toUtf8()});
    // The hash travels with the token and reaches the user row only when applyToken uses that
    // token.
    mailer.send({userId, QStringLiteral("signup"), email, redirect, challenge, method}, hash);
    // Read after the update and before the commit, so that the answer includes the new
    // confirmation time.
    const QJsonObject user = sessions.userJson(userId);
    tx.commit();
    return AuthHttp::ok(user);
}

HttpResponse AuthService::token(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    // The grant type comes from the request's parameters, not from the JSON body, yet the body is
    // parsed first. A broken body is therefore reported even when the grant type is unknown as
    // well.
    const QString grant = call.req.param(QStringLiteral("grant_type"));
    if (grant == QLatin1String("password"))
        return passwordGrant(call, *body);
    if (grant == QLatin1String("refresh_token"))
        return refreshGrant(call, *body);
    if (grant == QLatin1String("pkce"))
        return pkceGrant(call, *body);
    return AuthHttp::error(400, QStringLiteral("unsupported_grant_type"),
                           QStringLiteral("unsupported_grant_type"));
}

HttpResponse AuthService::passwordGrant(AuthCall& call, const QJsonObject& body) {
    const QString email = AuthHttp::normaliseEmail(str(body, "email"));
    const QString password = str(body, "password");
    if (email.isEmpty() || password.isEmpty())
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("missing email or phone"));
    // The limit is checked before the user is looked up or a password hashed, so a locked caller
    // costs little work and learns nothing about the password.
    const auto limit = guessers(call, QStringLiteral("password"), email);
    if (auto locked = AuthAttemptLimit::check(call.db, limit))
        return *locked;
    // An unconfirmed user's own hash is not consulted, so only somebody who knows the password of
    // the latest live sign-up gets as far as the "not confirmed" answer.
    const auto user = userByEmail(call.db, email);
    // An unconfirmed sign-up's password lives on its confirmation token only.
    const QByteArray hash = user && !user->confirmed ? pendingPassword(call.db, user->id)
                            : user                   ? user->hash
                                                     : QByteArray();
    // Empty covers an unknown address, an expired sign-up and an account without a password. The
    // dummy check spends the time a real one would, since a quick answer would show that there was
    // nothing to compare with.
    if (hash.isEmpty()) {
        AuthPassword::verifyDummy(password);
        AuthAttemptLimit::failed(call.db, limit);
        return invalidCredentials();
    }
    if (!AuthPassword::verify(hash, password)) {
        AuthAttemptLimit::failed(call.db, limit);
        return invalidCredentials();
    }
    AuthAttemptLimit::succeeded(call.db, limit);
    // From here on the user is known to exist, because a non-empty hash came from one. The state
    // of the account is told only after the right password, so a stranger cannot ask whether an
    // address is unconfirmed or banned.
    if (!user->confirmed)
        return AuthHttp::error(400, QStringLiteral("email_not_confirmed"),
                               QStringLiteral("Email not confirmed"));
    if (user->banned)
        return AuthHttp::error(400, QStringLiteral("user_banned"),
                               QStringLiteral("User is banned"));
    // The transaction starts only now. The failure counts above are written outside it and are not
    // undone when the handler returns early.
    AuthHttp::Transaction tx(call.db);
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    const QJsonObject session = sessions.start(user->id, QStringLiteral("password"),
                                               clientAddress(call), clientProgram(call));
    tx.commit();
    return AuthHttp::ok(session);
}

HttpResponse AuthService::refreshGrant(AuthCall& call, const QJsonObject& body) {
    const QString refresh = str(body, "refresh_token");
    if (refresh.isEmpty())
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("refresh_token required"));
    AuthHttp::Transaction tx(call.db);
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    QString sessionId;
    qint64 tokenId = 0;
    // rotate sorts the token into three cases and, for Rotated, fills in the session and token ids
    // that reissue needs below.
    switch (sessions.rotate(refresh, &sessionId, &tokenId)) {
    case AuthSessions::Rotation::NotFound:
        return AuthHttp::error(400, QStringLiteral("refresh_token_not_found"),
                               QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    case AuthSessions::Rotation::Reused:
        tx.commit(); // the ended session stays ended
        return AuthHttp::error(400, QStringLiteral("refresh_token_already_used"),
                               QStringLiteral("Invalid Refresh Token: Already Used"));
    case AuthSessions::Rotation::Rotated:
        break;
    }
    // A ban or deletion may have come after the session began, so it is checked on each refresh.
    // Returning here without a commit drops the rotation, and a deleted account gets the same
    // answer as a banned one.
    const PgResult banned = AuthHttp::must(
        call.db,
        QByteArrayLiteral("select 1 from auth.sessions s join auth.users u on u.id = s.user_id "
                          "where s.id = $1::uuid and (u.banned_until > now() or "
                          "u.deleted_at is not null)"),
        {sessionId.toUtf8()});
    if (banned.rows() > 0)
        return AuthHttp::error(400, QStringLiteral("user_banned"),
                               QStringLiteral("User is banned"));
    const QJsonObject session = sessions.reissue(sessionId, tokenId);
    tx.commit();
    return AuthHttp::ok(session);
}

HttpResponse AuthService::pkceGrant(AuthCall& call, const QJsonObject& body) {
    const QString code = str(body, "auth_code");
    const QString verifier = str(body, "code_verifier");
    // The two are checked before the flow is touched, so a request without a verifier does not
    // burn the code.
    if (code.isEmpty() || verifier.isEmpty())
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("invalid request: both auth code and code verifier "
                                              "should be non-empty"));
    AuthHttp::Transaction tx(call.db);
    // Single use: the flow is gone whatever the outcome.
    const PgResult f = AuthHttp::must(
        call.db,
        QByteArrayLiteral("delete from auth.flow_state where auth_code_hash = $1 returning "
                          "user_id, code_challenge, code_challenge_method, "
                          "authentication_method, expires_at < now()"),
        {AuthSecrets::sha256Hex(code).toUtf8()});
    // The row is gone after the delete, so everything needed later, including whether it had
    // expired, comes from the "returning" list. A code used before and one that never existed look
    // the same here.
    if (f.rows() == 0)
        return AuthHttp::error(404, QStringLiteral("flow_state_not_found"),
                               QStringLiteral("invalid flow state, no valid flow state found"));
    // Committed before the expiry and verifier checks so that a failed check cannot bring the code
    // back. After one wrong verifier, a second try with the right one gets "not found".
    tx.commit();
    if (f.value(0, 4) == "t")
        return AuthHttp::error(400, QStringLiteral("flow_state_expired"),
                               QStringLiteral("invalid flow state, flow state has expired"));
    if (!AuthSecrets::pkceMatches(verifier, f.text(0, 1), f.text(0, 2)))
        return AuthHttp::error(400, QStringLiteral("bad_code_verifier"),
                               QStringLiteral("code challenge does not match previously saved "
                                              "code verifier"));
    // The session gets a transaction of its own because the first one is closed. It records the
    // sign-in method stored with the flow, but the address and program of the client that redeems
    // the code, not of the browser that opened the link.
    AuthHttp::Transaction tx2(call.db);
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    const QJsonObject session =
        sessions.start(f.text(0, 0), f.text(0, 3), clientAddress(call), clientProgram(call));
    tx2.commit();
    return AuthHttp::ok(session);
}

HttpResponse AuthService::otp(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    if (!body->contains(QLatin1String("email")))
        return AuthHttp::error(422, QStringLiteral("sms_send_failed"),
                               QStringLiteral("Only e-mail one-time codes are supported"));
    const QString email = AuthHttp::normaliseEmail(str(*body, "email"));
    if (!AuthHttp::validEmail(email))
        return invalidEmail();
    QString redirect, challenge, method;
    if (auto bad = call.redirectTo(&redirect))
        return *bad;
    if (auto bad = pkceFields(*body, &challenge, &method))
        return *bad;
    // A missing or non-boolean value counts as true, so a caller has to send false explicitly to
    // keep unknown addresses from getting an account.
    const bool createUser = body->value(QLatin1String("create_user")).toBool(true);
    AuthHttp::Transaction tx(call.db);
    AuthMailer mailer(call.db, call.publicUrl);
    auto user = userByEmail(call.db, email);
    QString type = QStringLiteral("magiclink");
    // An unknown address becomes a user without a password. Its token is of the "signup" kind, as
    // for an existing unconfirmed user, because using it is also the first proof of the address.
    if (!user) {
        if (!createUser)
            return AuthHttp::error(422, QStringLiteral("otp_disabled"),
                                   QStringLiteral("Signups not allowed for otp"));
        const QJsonValue data = body->value(QLatin1String("data"));
        const PgResult u = AuthHttp::must(
            call.db,
            QByteArrayLiteral("insert into auth.users (email, raw_user_meta_data, "
                              "confirmation_sent_at) values ($1, $2::jsonb, now()) returning id"),
            {email.toUtf8(), QJsonDocument(data.isObject() ? data.toObject() : QJsonObject{})
                                 .toJson(QJsonDocument::Compact)});
        const QString id = u.text(0, 0);
        AuthHttp::must(
            call.db,
            QByteArrayLiteral("insert into auth.identities (provider_id, user_id, "
                              "identity_data, provider) values ($1::text, $1::text::uuid, "
                              "jsonb_build_object('sub', $1::text, 'email', $2::text, "
                              "'email_verified', false, 'phone_verified', false), "
                              "'email')"),
            {id.toUtf8(), email.toUtf8()});
        // Stands in for a fresh lookup, so the sending code below serves new and existing users
        // alike.
        user = UserRow{id, {}, false, false};
        type = QStringLiteral("signup");
    } else if (!user->confirmed) {
        type = QStringLiteral("signup");
    }
    // A banned user gets no mail but the same empty answer, so the response does not reveal the
    // ban. No password hash is passed, so using this token leaves the stored password alone.
    if (!user->banned)
        mailer.send({user->id, type, email, redirect, challenge, method});
    tx.commit();
    return AuthHttp::ok(QJsonObject{});
}

HttpResponse AuthService::verifyPost(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    const QString type = str(*body, "type");
    const QStringList types = tokenTypesFor(type);
    if (types.isEmpty())
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("Verify requires a verification type"));
    // Despite its name this value goes to consume as the link token and is hashed there before the
    // search, just like the "token" parameter in verifyLink.
    const QString tokenHash = str(*body, "token_hash");
    const QString email = AuthHttp::normaliseEmail(str(*body, "email"));
    const QString code = str(*body, "token").trimmed();
    if (tokenHash.isEmpty() && (email.isEmpty() || code.isEmpty()))
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("Verify requires either a token or a token hash"));
    // Codes are six digits: wrong ones count against the address and the client.
    const auto limit = guessers(call, QStringLiteral("code"), email);
    // The limits guard the short codes only. When a token hash is sent, the address and code are
    // ignored, and so are the counters.
    const bool byCode = tokenHash.isEmpty();
    if (byCode) {
        if (auto locked = AuthAttemptLimit::check(call.db, limit))
            return *locked;
    }
    AuthHttp::Transaction tx(call.db);
    // Claiming the token, applying it and starting the session share one transaction. If any of
    // the later steps fails, the token is still unused and the user can try again.
    const auto used = consume(call, types, email, code, tokenHash);
    if (!used) {
        if (byCode)
            AuthAttemptLimit::failed(call.db, limit);
        tx.commit(); // keeps the failed-attempt count
        return otpExpired();
    }
    if (byCode)
        AuthAttemptLimit::succeeded(call.db, limit);
    // Refused returns without a commit, which also takes back the token's use and the confirmation
    // bit set for this side.
    const Applied applied = applyToken(call, *used);
    if (applied == Applied::Refused)
        return AuthHttp::error(422, QStringLiteral("email_exists"),
                               QStringLiteral("A user with this email address has already been "
                                              "registered"));
    // The commit keeps this side's confirmation; without it the second address could never
    // complete the change.
    if (applied == Applied::HalfConfirmed) {
        tx.commit();
        return AuthHttp::ok(otherAddressPending());
    }
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    const QJsonObject session = sessions.start(used->userId, amrMethodFor(used->type),
                                               clientAddress(call), clientProgram(call));
    tx.commit();
    return AuthHttp::ok(session);
}

HttpResponse AuthService::verifyLink(AuthCall& call) {
    const QString type = call.req.param(QStringLiteral("type"));
    const QString token = call.req.param(QStringLiteral("token"));
    // A redirect that is not allowed is dropped, not answered with an error: the link still works,
    // and the token's own redirect or a plain JSON answer takes its place.
    QString redirect = call.req.param(QStringLiteral("redirect_to")).trimmed();
    if (!redirect.isEmpty() && !call.redirects.allowed(redirect))
        redirect.clear();
    const QStringList types = tokenTypesFor(type);

    // Results go either into the query, which the target's server can read, or behind '#', which
    // browsers do not send to a server. Session tokens and messages use the second way, PKCE codes
    // the first.
    const auto redirectWith = [](const QString& target, const QString& part, bool inQuery) {
        HttpResponse r = HttpResponse::empty(303);
        QString url = target;
        if (inQuery) {
            // Text added after a '#' would become part of the fragment, so the fragment is cut
            // first. With part "code=abc", a target ending in "/cb?x=1#top" becomes
            // "/cb?x=1&code=abc", and one ending in "/cb" becomes "/cb?code=abc".
            const int hash = url.indexOf(QLatin1Char('#'));
            if (hash >= 0)
                url.truncate(hash);
            url += (url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + part;
        } else {
            url += QLatin1Char('#') + part;
        }
        r.header(QByteArrayLiteral("Location"), url.toUtf8());
        r.header(QByteArrayLiteral("X-Supabase-Api-Version"), QByteArrayLiteral("2024-01-01"));
        return r;
    };
    // Without a usable target the caller gets the plain JSON error. An invalid link and a refused
    // address change both end here with the same error code.
    const auto failure = [&](const QString& target) {
        if (target.isEmpty())
            return otpExpired();
        return redirectWith(
            target,
            QStringLiteral("error=access_denied&error_code=otp_expired&"
                           "error_description=Email+link+is+invalid+or+has+expired"),
            false);
    };
    // The check for an empty token is needed for consume too: an empty link token would send it to
    // the search by code, with no address and no code.
    if (types.isEmpty() || token.isEmpty())
        return failure(redirect);

    AuthHttp::Transaction tx(call.db);
    const auto used = consume(call, types, {}, {}, token);
    if (!used)
        return failure(redirect);
    // The redirect stored with the token is known only after the token was claimed, and it has to
    // pass the policy as well. If nothing was stored, the empty string is not allowed and the
    // target stays empty.
    if (redirect.isEmpty() && call.redirects.allowed(used->redirectTo))
        redirect = used->redirectTo;
    const Applied applied = applyToken(call, *used);
    // As in verifyPost, leaving without a commit returns the token to its unused state.
    if (applied == Applied::Refused)
        return failure(redirect);
    if (applied == Applied::HalfConfirmed) {
        tx.commit();
        if (redirect.isEmpty())
            return AuthHttp::ok(otherAddressPending());
        return redirectWith(redirect,
                            QStringLiteral("message=Confirmation+link+accepted.+Please+proceed+to+"
                                           "confirm+link+sent+to+the+other+email"),
                            false);
    }
    // The mail was requested with a PKCE challenge, so no session is started here. The browser
    // gets a short-lived code instead, and only the program holding the verifier can trade it for
    // a session in pkceGrant.
    if (!used->codeChallenge.isEmpty()) {
        const QString authCode = AuthSecrets::randomToken(24);
        // Only the hash of the code is stored, and pkceGrant hashes what it receives to find the
        // row. The challenge moves from the token to the flow because the token is spent now.
        AuthHttp::must(call.db,
                       QByteArrayLiteral("insert into auth.flow_state (user_id, auth_code_hash, "
                                         "code_challenge, code_challenge_method, "
                                         "authentication_method) values ($1, $2, $3, $4, $5)"),
                       {used->userId.toUtf8(), AuthSecrets::sha256Hex(authCode).toUtf8(),
                        used->codeChallenge.toUtf8(), used->codeChallengeMethod.toUtf8(),
                        amrMethodFor(used->type).toUtf8()});
        // Committed before the code goes out, so the row is there when the app redeems it at once.
        tx.commit();
        if (redirect.isEmpty())
            return AuthHttp::ok(QJsonObject{{QStringLiteral("code"), authCode}});
        return redirectWith(redirect, QStringLiteral("code=") + authCode, true);
    }
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    const QJsonObject s = sessions.start(used->userId, amrMethodFor(used->type),
                                         clientAddress(call), clientProgram(call));
    tx.commit();
    if (redirect.isEmpty())
        return AuthHttp::ok(s);
    // The same session that the JSON answer would carry, written as form fields for the fragment.
    // "type" is the kind of token that was used, which may differ from the type in the link: a
    // "magiclink" request can end in "signup".
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("access_token"),
                   s.value(QLatin1String("access_token")).toString());
    q.addQueryItem(QStringLiteral("expires_at"),
                   QString::number(s.value(QLatin1String("expires_at")).toInteger()));
    q.addQueryItem(QStringLiteral("expires_in"),
                   QString::number(s.value(QLatin1String("expires_in")).toInteger()));
    q.addQueryItem(QStringLiteral("refresh_token"),
                   s.value(QLatin1String("refresh_token")).toString());
    q.addQueryItem(QStringLiteral("token_type"), QStringLiteral("bearer"));
    q.addQueryItem(QStringLiteral("type"), used->type);
    return redirectWith(redirect, q.toString(QUrl::FullyEncoded), false);
}

HttpResponse AuthService::resend(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    const QString type = str(*body, "type");
    const QString email = AuthHttp::normaliseEmail(str(*body, "email"));
    if (type != QLatin1String("signup") && type != QLatin1String("email_change"))
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("Missing one of these types: signup, email_change"));
    if (!AuthHttp::validEmail(email))
        return invalidEmail();
    QString redirect, challenge, method;
    if (auto bad = call.redirectTo(&redirect))
        return *bad;
    if (auto bad = pkceFields(*body, &challenge, &method))
        return *bad;
    AuthHttp::Transaction tx(call.db);
    AuthMailer mailer(call.db, call.publicUrl);
    // The answer is the same whether or not the address has an account.
    if (type == QLatin1String("signup")) {
        const auto user = userByEmail(call.db, email);
        // Only an unconfirmed account that is not banned gets a mail. The waiting password is
        // passed on because the newest token is the one people use; without it, confirming would
        // leave the user with no password from the sign-up.
        if (user && !user->confirmed && !user->banned)
            mailer.send({user->id, type, email, redirect, challenge, method},
                        pendingPassword(call.db, user->id));
    } else {
        // Either address of a pending change may ask, and the mail goes to the new address in both
        // cases.
        const PgResult r = AuthHttp::must(
            call.db,
            QByteArrayLiteral("select id, email_change from auth.users where email_change is "
                              "not null and (email = $1 or email_change = $1)"),
            {email.toUtf8()});
        if (r.rows() > 0)
            mailer.send({r.text(0, 0), type, r.text(0, 1), redirect, challenge, method});
    }
    tx.commit();
    return AuthHttp::ok(QJsonObject{});
}

HttpResponse AuthService::recover(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    const QString email = AuthHttp::normaliseEmail(str(*body, "email"));
    if (!AuthHttp::validEmail(email))
        return invalidEmail();
    QString redirect, challenge, method;
    if (auto bad = call.redirectTo(&redirect))
        return *bad;
    if (auto bad = pkceFields(*body, &challenge, &method))
        return *bad;
    AuthHttp::Transaction tx(call.db);
    // Unknown and banned addresses skip the mail and get the same empty answer, so this call does
    // not show who has an account. The password is not touched here; the mailed token opens a
    // session, in which updateUser can set a new one.
    if (const auto user = userByEmail(call.db, email); user && !user->banned) {
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set recovery_sent_at = now() "
                                         "where id = $1::uuid"),
                       {user->id.toUtf8()});
        AuthMailer(call.db, call.publicUrl)
            .send({user->id, QStringLiteral("recovery"), email, redirect, challenge, method});
    }
    tx.commit();
    return AuthHttp::ok(QJsonObject{});
}

HttpResponse AuthService::getUser(AuthCall& call) {
    // requireUser has to run first: the lines below rely on call.userId, which is empty when the
    // call is built.
    if (auto denied = call.requireUser())
        return *denied;
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    return AuthHttp::ok(sessions.userJson(call.userId));
}

HttpResponse AuthService::updateUser(AuthCall& call) {
    if (auto denied = call.requireUser())
        return *denied;
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    QString redirect, challenge, method;
    if (auto bad = call.redirectTo(&redirect))
        return *bad;
    if (auto bad = pkceFields(*body, &challenge, &method))
        return *bad;
    const QByteArray uid = call.userId.toUtf8();
    // Proofs, profile data, password and address are handled in that order in one transaction. An
    // error in a later part leaves through a return without a commit, so a request that changes
    // the data and then fails on a weak password changes nothing.
    AuthHttp::Transaction tx(call.db);

    // Proof that the person holding the token knows the account: a reauthentication code,
    // the current password, or a password sign-in of this session moments ago.
    bool reauthenticated = false;
    const QString nonce = str(*body, "nonce");
    if (!nonce.isEmpty()) {
        // The code is looked up by user and not by address, and is claimed in the same statement
        // that checks it, so it works once. Should the request fail later without a commit, the
        // code is usable again.
        const PgResult n = AuthHttp::must(
            call.db,
            QByteArrayLiteral("update auth.one_time_tokens set used_at = now() where "
                              "user_id = $1::uuid and token_type = 'reauthentication' and "
                              "code_hash = $2 and used_at is null and expires_at > now() "
                              "returning id"),
            {uid, AuthSecrets::sha256Hex(nonce).toUtf8()});
        if (n.rows() == 0)
            return AuthHttp::error(400, QStringLiteral("reauthentication_not_valid"),
                                   QStringLiteral("Verification code not found or expired"));
        reauthenticated = true;
    }
    const QString currentPassword = str(*body, "current_password");
    if (!currentPassword.isEmpty()) {
        // Counted under the user id, while passwordGrant counts under the address, so the two keep
        // separate account tallies.
        const auto limit = guessers(call, QStringLiteral("password"), call.userId);
        if (auto locked = AuthAttemptLimit::check(call.db, limit))
            return *locked;
        const PgResult cur = AuthHttp::must(
            call.db,
            QByteArrayLiteral("select encrypted_password from auth.users where id = $1::uuid"),
            {uid});
        // An account without a password has nothing to compare with, and any "current password"
        // for it counts as wrong.
        if (cur.rows() == 0 || cur.isNullAt(0, 0) ||
            !AuthPassword::verify(cur.value(0, 0), currentPassword)) {
            AuthAttemptLimit::failed(call.db, limit);
            tx.commit(); // keeps the count
            return AuthHttp::error(400, QStringLiteral("current_password_mismatch"),
                                   QStringLiteral("Current password is incorrect"));
        }
        reauthenticated = true;
    }
    // The session's sign-in methods carry a time in epoch seconds. With 600 seconds allowed, a
    // password sign-in at 1000 still counts at 1599 but not at 1600. This is only asked when no
    // other proof was given.
    if (!reauthenticated && !call.sessionId.isEmpty()) {
        const PgResult fresh = AuthHttp::must(
            call.db,
            QByteArrayLiteral("select 1 from auth.sessions s, jsonb_array_elements(s.amr) e "
                              "where s.id = $1::uuid and s.user_id = $2::uuid and "
                              "e ->> 'method' = 'password' and (e ->> 'timestamp')::bigint > "
                              "extract(epoch from now()) - $3::int"),
            {call.sessionId.toUtf8(), uid, QByteArray::number(kFreshSignInSeconds)});
        reauthenticated = fresh.rows() > 0;
    }

    const QJsonValue data = body->value(QLatin1String("data"));
    // The merge works on top-level keys: {"a":1,"b":2} with {"b":3} gives {"a":1,"b":3}, and a
    // nested object is replaced as a whole. A missing or null "data" changes nothing; other types
    // are an error.
    if (data.isObject()) {
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set raw_user_meta_data = "
                                         "raw_user_meta_data || $2::jsonb, updated_at = now() "
                                         "where id = $1::uuid"),
                       {uid, QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)});
    } else if (!data.isUndefined() && !data.isNull()) {
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("data must be an object"));
    }

    // Tests for the key, not for a value, so an empty password is turned down as too short instead
    // of being ignored.
    if (body->contains(QLatin1String("password"))) {
        const QString password = str(*body, "password");
        if (auto weak = weakPassword(password))
            return *weak;
        const PgResult cur = AuthHttp::must(
            call.db,
            QByteArrayLiteral("select encrypted_password from auth.users where id = $1::uuid"),
            {uid});
        // The old password exists only as a hash, so the new one is checked against it through
        // verify; comparing texts is not possible.
        if (cur.rows() > 0 && !cur.isNullAt(0, 0) &&
            AuthPassword::verify(cur.value(0, 0), password))
            return AuthHttp::error(422, QStringLiteral("same_password"),
                                   QStringLiteral("New password should be different from the "
                                                  "old password."));
        const QByteArray hash = AuthPassword::hash(password);
        if (hash.isEmpty())
            throw std::runtime_error("password hashing failed");
        // The session delete that follows uses "is distinct from" because the session id may be
        // null. A plain "<>" would then match no row and leave every session alive, whereas this
        // form ends them all.
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set encrypted_password = $2, "
                                         "updated_at = now() where id = $1::uuid"),
                       {uid, hash});
        // A new password ends every other session (a thief's among them).
        AuthHttp::must(call.db,
                       QByteArrayLiteral("delete from auth.sessions where user_id = $1::uuid "
                                         "and id is distinct from $2::uuid"),
                       {uid, AuthHttp::nullable(call.sessionId)});
    }

    if (body->contains(QLatin1String("email"))) {
        const QString email = AuthHttp::normaliseEmail(str(*body, "email"));
        if (!AuthHttp::validEmail(email))
            return invalidEmail();
        const PgResult cur = AuthHttp::must(
            call.db, QByteArrayLiteral("select email from auth.users where id = $1::uuid"), {uid});
        // Sending the address the account already has is accepted and does nothing, so a client
        // may return the whole profile without proof or mail.
        if (cur.rows() > 0 && cur.text(0, 0) != email) {
            if (!reauthenticated)
                return AuthHttp::error(400, QStringLiteral("reauthentication_needed"),
                                       QStringLiteral("Changing the e-mail address needs the "
                                                      "current password or a reauthentication "
                                                      "code"));
            // This gives an early answer while the user is still at the form. It does not reserve
            // the address, so applyToken looks again before it makes the change.
            const PgResult taken = AuthHttp::must(
                call.db,
                QByteArrayLiteral("select 1 from auth.users where email = $1 and id <> $2::uuid"),
                {email.toUtf8(), uid});
            if (taken.rows() > 0)
                return AuthHttp::error(422, QStringLiteral("email_exists"),
                                       QStringLiteral("A user with this email address has "
                                                      "already been registered"));
            // The account keeps its present address for now; only the pending one is recorded.
            // Setting the status to 0 drops a half confirmation of an earlier request, so both
            // sides have to agree again.
            AuthHttp::must(call.db,
                           QByteArrayLiteral("update auth.users set email_change = $2, "
                                             "email_change_sent_at = now(), "
                                             "email_change_confirm_status = 0, updated_at = now() "
                                             "where id = $1::uuid"),
                           {uid, email.toUtf8()});
            // The new address proves it is reachable, the current one that its owner agrees.
            AuthMailer mailer(call.db, call.publicUrl);
            mailer.send(
                {call.userId, QStringLiteral("email_change"), email, redirect, challenge, method});
            if (!cur.isNullAt(0, 0) && !cur.text(0, 0).isEmpty())
                mailer.send({call.userId, QStringLiteral("email_change_current"), cur.text(0, 0),
                             redirect, challenge, method});
        }
    }
    AuthSessions sessions(call.db, call.jwt, call.issuer());
    // Read inside the transaction, so the answer shows the changes made above, including the
    // pending address.
    const QJsonObject user = sessions.userJson(call.userId);
    tx.commit();
    return AuthHttp::ok(user);
}

HttpResponse AuthService::reauthenticate(AuthCall& call) {
    if (auto denied = call.requireUser())
        return *denied;
    AuthHttp::Transaction tx(call.db);
    // One statement records the time and fetches the address. An account that is gone or has no
    // address cannot receive a code and gets an error.
    const PgResult u = AuthHttp::must(
        call.db,
        QByteArrayLiteral("update auth.users set reauthentication_sent_at = now() where id = "
                          "$1::uuid returning email"),
        {call.userId.toUtf8()});
    if (u.rows() == 0 || u.isNullAt(0, 0))
        return AuthHttp::error(422, QStringLiteral("validation_failed"),
                               QStringLiteral("Reauthentication requires an email address"));
    // Redirect and PKCE fields stay empty because this code starts no session. The user types it
    // in, and it comes back to updateUser as "nonce".
    AuthMailer(call.db, call.publicUrl)
        .send({call.userId, QStringLiteral("reauthentication"), u.text(0, 0), {}, {}, {}});
    tx.commit();
    return AuthHttp::ok(QJsonObject{});
}

HttpResponse AuthService::logout(AuthCall& call) {
    if (auto denied = call.requireUser())
        return *denied;
    // Without a scope, all sessions of the user end, including those on other devices.
    const QString scope = call.req.param(QStringLiteral("scope"), QStringLiteral("global"));
    QByteArray sql;
    // The statements share one call with two parameters, and PostgreSQL rejects a parameter that
    // the statement does not mention. That is why the "global" form tests $2 although it needs
    // only the user id. Each form names user_id, so a session id alone never reaches another
    // user's session.
    if (scope == QLatin1String("local"))
        sql = QByteArrayLiteral(
            "delete from auth.sessions where user_id = $1::uuid and id = $2::uuid");
    else if (scope == QLatin1String("others"))
        sql = QByteArrayLiteral(
            "delete from auth.sessions where user_id = $1::uuid and id <> $2::uuid");
    else if (scope == QLatin1String("global"))
        sql = QByteArrayLiteral(
            "delete from auth.sessions where user_id = $1::uuid and $2::uuid is not null");
    else
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("Unsupported logout scope"));
    // The number of deleted rows is not looked at: a session that has already ended gives the same
    // empty 204 answer.
    AuthHttp::must(call.db, sql, {call.userId.toUtf8(), call.sessionId.toUtf8()});
    HttpResponse r = HttpResponse::empty(204);
    r.header(QByteArrayLiteral("X-Supabase-Api-Version"), QByteArrayLiteral("2024-01-01"));
    return r;
}

HALVIO_BACKEND_SERVICE(AuthService);

} // namespace halvio::backend
