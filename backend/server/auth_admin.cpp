/*
 * Answers the admin routes for users and for the stored e-mails, straight from the auth tables in
 * PostgreSQL. handle() demands the service role first, then picks a handler by path and method;
 * the handlers are private, so no other class reaches them without that check. Creating and
 * updating a user each run in one transaction: the handler writes, reads the user back through
 * AuthSessions on the same connection, commits and only then answers. Error returns inside those
 * handlers leave before commit(), so a refused request does not reach it.
 */
#include "backend/server/auth_admin.h"

#include "backend/server/auth_http.h"
#include "backend/server/auth_password.h"
#include "backend/server/auth_sessions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace halvio::backend {

namespace {

// Shared by the malformed-id and the missing-row cases, so a caller sees the same 404 for both.
HttpResponse userNotFound() {
    return AuthHttp::error(404, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
}

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// "none" lifts a ban; "<n>h", "<n>m", "<n>s" (or a sum such as "1h30m") sets one.
std::optional<std::optional<qint64>> banSeconds(const QJsonValue& v) {
    // The result has two levels. An empty outer optional means the value is malformed, an outer
    // one holding an empty inner optional means "none", and a filled inner one holds the seconds.
    if (!v.isString())
        return std::nullopt;
    const QString s = v.toString().trimmed();
    if (s == QLatin1String("none"))
        return std::optional<qint64>{};
    static const QRegularExpression re(QStringLiteral("(\\d+)([hms])"));
    qint64 total = 0;
    // globalMatch() skips over text that does not fit, so the matched lengths are added up and
    // compared with the whole string. "1h30m" gives 3600 + 1800 = 5400 with 2 + 3 = 5 characters
    // consumed, which is its full length; "1h 30m" also consumes 5 but has 6 characters and is
    // refused.
    int consumed = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        const qint64 n = m.captured(1).toLongLong();
        total += m.captured(2) == QLatin1String("h")   ? n * 3600
                 : m.captured(2) == QLatin1String("m") ? n * 60
                                                       : n;
        consumed += int(m.capturedLength());
    }
    // The test for zero is needed for the empty string, where both lengths are 0 and would
    // otherwise agree.
    if (consumed != s.size() || consumed == 0)
        return std::nullopt;
    return std::optional<qint64>{total};
}

} // namespace

HttpResponse AuthAdmin::handle(AuthCall& call) {
    if (auto denied = call.requireService())
        return *denied;
    // Empty parts are dropped, so a trailing slash makes no difference: "/admin/users/" gives the
    // same two parts as "/admin/users". Only the number of parts and those after the first are
    // examined here.
    const QStringList parts = call.route.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QByteArray& m = call.req.method;
    if (parts.size() == 2 && parts.at(1) == QLatin1String("users")) {
        if (m == "POST")
            return createUser(call);
        if (m == "GET")
            return listUsers(call);
    }
    if (parts.size() == 3 && parts.at(1) == QLatin1String("users")) {
        const QString id = parts.at(2);
        // The handlers cast the id to uuid in SQL, where malformed text would be a database error;
        // checking here turns it into a plain 404. The all-zero UUID counts as null and ends here
        // too.
        if (QUuid::fromString(id).isNull())
            return userNotFound();
        if (m == "GET")
            return getUser(call, id);
        if (m == "PUT")
            return updateUser(call, id);
        if (m == "DELETE")
            return deleteUser(call, id);
    }
    if (parts.size() == 2 && parts.at(1) == QLatin1String("outbox") && m == "GET")
        return outbox(call);
    // A known path with an unsupported method also falls through to this 404.
    return AuthHttp::error(404, QStringLiteral("not_found"), QStringLiteral("Not found"));
}

// Validation and password hashing are done before the transaction opens, so no transaction is held
// during the hashing.
HttpResponse AuthAdmin::createUser(AuthCall& call) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    const QString email = AuthHttp::normaliseEmail(body->value(QLatin1String("email")).toString());
    if (!AuthHttp::validEmail(email))
        return AuthHttp::error(400, QStringLiteral("validation_failed"),
                               QStringLiteral("Unable to validate email address: invalid format"));
    const QString password = body->value(QLatin1String("password")).toString();
    QByteArray hash;
    // The password is optional here: a missing, empty or non-string value creates a user whose
    // encrypted_password is null. updateUser() differs, as it refuses an empty password when the
    // field is present.
    if (!password.isEmpty()) {
        if (password.size() < 6)
            return AuthHttp::error(422, QStringLiteral("weak_password"),
                                   QStringLiteral("Password should be at least 6 characters."));
        hash = AuthPassword::hash(password);
        // An empty hash must stop the request, because the insert below maps it to null and would
        // quietly create an account without a password.
        if (hash.isEmpty())
            throw std::runtime_error("password hashing failed");
    }
    const bool confirm = body->value(QLatin1String("email_confirm")).toBool(false);
    QJsonObject app{{QStringLiteral("provider"), QStringLiteral("email")},
                    {QStringLiteral("providers"), QJsonArray{QStringLiteral("email")}}};
    const QJsonObject extraApp = body->value(QLatin1String("app_metadata")).toObject();
    // The caller's entries are inserted after the defaults and replace those of the same name, so
    // an app_metadata with its own "provider" overrides "email".
    for (auto it = extraApp.begin(); it != extraApp.end(); ++it)
        app.insert(it.key(), it.value());
    const QJsonObject meta = body->value(QLatin1String("user_metadata")).toObject();

    AuthHttp::Transaction tx(call.db);
    // The lookup uses the normalised address, the same form that is stored, so spellings that
    // normalise alike count as one address.
    const PgResult taken = AuthHttp::must(
        call.db, QByteArrayLiteral("select 1 from auth.users where email = $1"), {email.toUtf8()});
    if (taken.rows() > 0)
        return AuthHttp::error(422, QStringLiteral("email_exists"),
                               QStringLiteral("A user with this email address has already been "
                                              "registered"));
    // The case expression has no else branch, so without email_confirm the confirmation time stays
    // null.
    const PgResult u = AuthHttp::must(
        call.db,
        QByteArrayLiteral("insert into auth.users (email, encrypted_password, email_confirmed_at, "
                          "raw_app_meta_data, raw_user_meta_data) values ($1, $2, case when "
                          "$3::boolean then now() end, $4::jsonb, $5::jsonb) returning id"),
        {email.toUtf8(), hash.isEmpty() ? std::nullopt : std::optional<QByteArray>(hash),
         confirm ? QByteArrayLiteral("true") : QByteArrayLiteral("false"), compact(app),
         compact(meta)});
    const QString id = u.text(0, 0);
    // The identity uses the user's own id as provider_id as well. The double cast $1::text::uuid
    // fixes the parameter's type as text, so one parameter can fill both the text and the uuid
    // uses.
    AuthHttp::must(call.db,
                   QByteArrayLiteral("insert into auth.identities (provider_id, user_id, "
                                     "identity_data, provider) values ($1::text, $1::text::uuid, "
                                     "jsonb_build_object('sub', $1::text, 'email', $2::text, "
                                     "'email_verified', $3::boolean, 'phone_verified', false), "
                                     "'email')"),
                   {id.toUtf8(), email.toUtf8(),
                    confirm ? QByteArrayLiteral("true") : QByteArrayLiteral("false")});
    // Read through the connection that holds the open transaction, so the two rows just inserted
    // are visible before the commit.
    const QJsonObject user = AuthSessions(call.db, call.jwt, call.issuer()).userJson(id);
    tx.commit();
    return AuthHttp::ok(user);
}

HttpResponse AuthAdmin::listUsers(AuthCall& call) {
    // Text that is no number converts to 0 and is then raised to 1. For per_page this means that
    // "abc" gives 1 user per page, while leaving the parameter out gives 50.
    const int page = qMax(1, call.req.param(QStringLiteral("page"), QStringLiteral("1")).toInt());
    const int perPage =
        qBound(1, call.req.param(QStringLiteral("per_page"), QStringLiteral("50")).toInt(), 1000);
    // The inner select cuts out the page first, so auth.user_json runs only for its rows. Ordering
    // by id after created_at keeps users with equal times in a fixed order, without which they
    // could repeat or vanish between pages. jsonb_agg over no rows yields null, hence the coalesce
    // to an empty array. Page 3 with 20 per page skips 40 rows; the product is taken in 64 bits
    // because a large page number would overflow an int.
    const PgResult r = AuthHttp::must(
        call.db,
        QByteArrayLiteral("select coalesce(jsonb_agg(auth.user_json(id) order by created_at, id), "
                          "'[]')::text, (select count(*) from auth.users) from (select id, "
                          "created_at from auth.users order by created_at, id limit $1::int "
                          "offset $2::int) p"),
        {QByteArray::number(perPage), QByteArray::number(qint64(page - 1) * perPage)});
    HttpResponse resp = AuthHttp::ok(
        QJsonObject{{QStringLiteral("users"), QJsonDocument::fromJson(r.value(0, 0)).array()},
                    {QStringLiteral("aud"), QStringLiteral("authenticated")}});
    // The count covers all users, not just this page, so a client can work out how many pages
    // there are.
    resp.header(QByteArrayLiteral("x-total-count"), r.value(0, 1));
    return resp;
}

HttpResponse AuthAdmin::getUser(AuthCall& call, const QString& id) {
    const QJsonObject user = AuthSessions(call.db, call.jwt, call.issuer()).userJson(id);
    // An empty object from userJson() is taken to mean that no such user exists.
    if (user.isEmpty())
        return userNotFound();
    return AuthHttp::ok(user);
}

// Each field is optional and applied in turn, so a later one can fail after earlier ones were
// written. All of it sits in one transaction for that reason: a bad ban_duration returns before
// commit() even though a new e-mail address was already set.
HttpResponse AuthAdmin::updateUser(AuthCall& call, const QString& id) {
    const auto body = AuthHttp::body(call.req);
    if (!body)
        return AuthHttp::badJson();
    const QByteArray uid = id.toUtf8();
    AuthHttp::Transaction tx(call.db);
    // "for update" locks the user's row until the transaction ends, so two updates of the same
    // user run one after the other.
    const PgResult exists = AuthHttp::must(
        call.db, QByteArrayLiteral("select 1 from auth.users where id = $1::uuid for update"),
        {uid});
    if (exists.rows() == 0)
        return userNotFound();
    if (body->contains(QLatin1String("email"))) {
        const QString email =
            AuthHttp::normaliseEmail(body->value(QLatin1String("email")).toString());
        if (!AuthHttp::validEmail(email))
            return AuthHttp::error(400, QStringLiteral("validation_failed"),
                                   QStringLiteral("Unable to validate email address: invalid "
                                                  "format"));
        // The user's own row is left out, so sending the current address again is not reported as
        // a conflict.
        const PgResult taken = AuthHttp::must(
            call.db,
            QByteArrayLiteral("select 1 from auth.users where email = $1 and id <> $2::uuid"),
            {email.toUtf8(), uid});
        if (taken.rows() > 0)
            return AuthHttp::error(422, QStringLiteral("email_exists"),
                                   QStringLiteral("A user with this email address has already "
                                                  "been registered"));
        // Clears email_change too, so a change of address recorded there does not outlive the
        // address set here.
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set email = $2, email_change = null "
                                         "where id = $1::uuid"),
                       {uid, email.toUtf8()});
        // The address is also kept in the e-mail identity and must follow the users table. The ||
        // operator replaces just the "email" key and keeps the others, such as "sub".
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.identities set identity_data = "
                                         "identity_data || jsonb_build_object('email', $2::text) "
                                         "where user_id = $1::uuid and provider = 'email'"),
                       {uid, email.toUtf8()});
    }
    if (body->contains(QLatin1String("password"))) {
        // A null or non-string value reads as an empty string and is refused as too short; this
        // route cannot remove a password.
        const QString password = body->value(QLatin1String("password")).toString();
        if (password.size() < 6)
            return AuthHttp::error(422, QStringLiteral("weak_password"),
                                   QStringLiteral("Password should be at least 6 characters."));
        const QByteArray hash = AuthPassword::hash(password);
        if (hash.isEmpty())
            throw std::runtime_error("password hashing failed");
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set encrypted_password = $2 where "
                                         "id = $1::uuid"),
                       {uid, hash});
    }
    // The service key vouches for the address: a sign-up still waiting gets its password.
    if (body->value(QLatin1String("email_confirm")).toBool(false))
        AuthHttp::must(
            call.db,
            QByteArrayLiteral("update auth.users u set encrypted_password = coalesce("
                              "u.encrypted_password, (select t.password_hash from "
                              "auth.one_time_tokens t where t.user_id = u.id and t.token_type = "
                              "'signup' and t.used_at is null and t.expires_at > now() and "
                              "t.password_hash is not null order by t.created_at desc limit 1)), "
                              "email_confirmed_at = now() where u.id = $1::uuid and "
                              "u.email_confirmed_at is null"),
            {uid});
    // Merges at the top level: stored {"a":1,"b":2} with {"b":3} becomes {"a":1,"b":3}. A nested
    // object is replaced as a whole, and a key sent as null is stored as null, not removed. A
    // value that is not an object is ignored without an error.
    if (body->value(QLatin1String("user_metadata")).isObject())
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set raw_user_meta_data = "
                                         "raw_user_meta_data || $2::jsonb where id = $1::uuid"),
                       {uid, compact(body->value(QLatin1String("user_metadata")).toObject())});
    if (body->value(QLatin1String("app_metadata")).isObject())
        AuthHttp::must(call.db,
                       QByteArrayLiteral("update auth.users set raw_app_meta_data = "
                                         "raw_app_meta_data || $2::jsonb where id = $1::uuid"),
                       {uid, compact(body->value(QLatin1String("app_metadata")).toObject())});
    if (body->contains(QLatin1String("ban_duration"))) {
        const auto ban = banSeconds(body->value(QLatin1String("ban_duration")));
        if (!ban)
            return AuthHttp::error(400, QStringLiteral("validation_failed"),
                                   QStringLiteral("invalid format for ban duration"));
        // For "none" the parameter is null, and null carries through make_interval and the
        // addition, so banned_until becomes null and the ban is lifted. A value of 5400 bans for
        // 90 minutes from now, replacing an earlier end time instead of extending it.
        AuthHttp::must(
            call.db,
            QByteArrayLiteral("update auth.users set banned_until = now() + "
                              "make_interval(secs => $2::bigint) where id = $1::uuid"),
            {uid, *ban ? std::optional<QByteArray>(QByteArray::number(**ban)) : std::nullopt});
        if (*ban) // a ban ends the user's sessions
            AuthHttp::must(call.db,
                           QByteArrayLiteral("delete from auth.sessions where user_id = $1::uuid"),
                           {uid});
    }
    // Runs even when the body held none of the known fields, so each successful update moves
    // updated_at.
    AuthHttp::must(
        call.db, QByteArrayLiteral("update auth.users set updated_at = now() where id = $1::uuid"),
        {uid});
    const QJsonObject user = AuthSessions(call.db, call.jwt, call.issuer()).userJson(id);
    tx.commit();
    return AuthHttp::ok(user);
}

HttpResponse AuthAdmin::deleteUser(AuthCall& call, const QString& id) {
    // Uses exec() directly instead of must(), so that a failed delete can be logged and answered
    // here. It is a single statement and needs no explicit transaction.
    const PgResult r = call.db.exec(QByteArrayLiteral("delete from auth.users where id = $1::uuid"),
                                    {id.toUtf8()});
    if (!r.ok()) {
        // Rows of other tables that still point at the user (without cascade) keep it.
        qCWarning(lcAuth) << "deleting a user failed:" << r.sqlState();
        return AuthHttp::error(500, QStringLiteral("unexpected_failure"),
                               QStringLiteral("Database error deleting user"));
    }
    // The delete itself tells whether the user existed, which saves a lookup beforehand.
    if (r.affected() == 0)
        return userNotFound();
    return AuthHttp::ok(QJsonObject{});
}

HttpResponse AuthAdmin::outbox(AuthCall& call) {
    const QString email = AuthHttp::normaliseEmail(call.req.param(QStringLiteral("email")));
    const int limit =
        qBound(1, call.req.param(QStringLiteral("limit"), QStringLiteral("20")).toInt(), 200);
    // An empty address switches the filter off and returns mail for all recipients. The inner
    // order with the limit picks the newest rows; the order inside jsonb_agg is what fixes their
    // sequence in the array, newest first.
    const PgResult r = AuthHttp::must(
        call.db,
        QByteArrayLiteral("select coalesce(jsonb_agg(jsonb_build_object('id', id, 'user_id', "
                          "user_id, 'recipient', recipient, 'kind', kind, 'subject', subject, "
                          "'body', body, 'code', code, 'token_hash', token_hash, 'link', link, "
                          "'redirect_to', redirect_to, 'created_at', auth.iso(created_at)) "
                          "order by id desc), '[]')::text from (select * from auth.email_outbox "
                          "where $1 = '' or recipient = $1 order by id desc limit $2::int) m"),
        {email.toUtf8(), QByteArray::number(limit)});
    // PostgreSQL has already produced the JSON text, so it is passed on without being parsed and
    // built again.
    return HttpResponse::rawJson(200, r.value(0, 0));
}

} // namespace halvio::backend
