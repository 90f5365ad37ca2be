/*
 * Fills a Settings from settings.json, or generates the secrets and writes that file when it does
 * not exist. Loading lays the file's values over the defaults already in the struct and stops with
 * a message at the first unusable list, address or missing key, so the struct may be partly filled
 * when it returns false. Creation makes the JWT secret first, because both role keys are signed
 * with it, and they are stored beside it to stay valid across restarts.
 */
#include "backend/server/settings.h"

#include "backend/server/jwt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace halvio::backend {

namespace {

// The buffer starts uninitialised because generate overwrites every byte from the system's random
// source.
QByteArray randomBytes(int n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator::system()->generate(b.begin(), b.end());
    return b;
}

// The key expires after ten years of 365 days (315,360,000 seconds). Loading does not renew it, so
// the stored key keeps its first expiry.
QByteArray roleKey(const Jwt& jwt, const QString& role) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return jwt.sign({{QStringLiteral("iss"), QStringLiteral("halvio-backend")},
                     {QStringLiteral("ref"), QStringLiteral("local")},
                     {QStringLiteral("role"), role},
                     {QStringLiteral("iat"), double(now)},
                     {QStringLiteral("exp"), double(now + 10LL * 365 * 24 * 3600)}});
}

} // namespace

bool Settings::loadOrCreate(const QString& dataDir, Settings* out, QString* error) {
    const QString path = dataDir + QStringLiteral("/settings.json");
    out->dataDir = dataDir;
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
        // Malformed JSON gives an empty object, which ends at the completeness check below as a
        // missing secret.
        QJsonParseError pe;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll(), &pe).object();
        out->jwtSecret = o.value(QLatin1String("jwt_secret")).toString().toUtf8();
        out->anonKey = o.value(QLatin1String("anon_key")).toString().toUtf8();
        out->serviceKey = o.value(QLatin1String("service_key")).toString().toUtf8();
        out->livekitApiKey = o.value(QLatin1String("livekit_api_key")).toString().toUtf8();
        out->livekitApiSecret = o.value(QLatin1String("livekit_api_secret")).toString().toUtf8();
        out->livekitUrl = o.value(QLatin1String("livekit_url")).toString();
        // A missing, non-numeric, zero or negative value keeps the fallback, which is the field's
        // current value.
        auto number = [&o](const char* key, qint64 fallback) {
            const QJsonValue v = o.value(QLatin1String(key));
            return v.isDouble() && v.toDouble() > 0 ? qint64(v.toDouble()) : fallback;
        };
        out->maxBodyBytes = number("max_body_bytes", out->maxBodyBytes);
        out->maxUploadBytes = number("max_upload_bytes", out->maxUploadBytes);
        // Capped at one day (86,400,000 ms) while still 64-bit, so the cast to int cannot
        // overflow.
        out->headTimeoutMs =
            int(qMin<qint64>(number("header_timeout_ms", out->headTimeoutMs), 24 * 3600 * 1000));
        out->bodyIdleTimeoutMs = int(
            qMin<qint64>(number("body_idle_timeout_ms", out->bodyIdleTimeoutMs), 24 * 3600 * 1000));
        // Not read through number(), because 0 is a valid choice here and must not fall back to
        // the default.
        if (const QJsonValue cache = o.value(QLatin1String("statement_cache_size"));
            cache.isDouble() && cache.toDouble() >= 0)
            out->statementCacheSize = int(qMin(cache.toDouble(), 100000.0));
        const QJsonValue schemas = o.value(QLatin1String("db_schemas"));
        if (schemas.isString() && !parseSchemas(schemas.toString(), &out->dbSchemas)) {
            *error = QStringLiteral("%1: db_schemas must list schema names").arg(path);
            return false;
        }
        // A blank string means no extra schemas: it clears the list, and the comma expression
        // yields true so the error branch is skipped. parseSchemas alone would refuse it as empty.
        if (const QJsonValue extra = o.value(QLatin1String("db_extra_search_path"));
            extra.isString() && !(extra.toString().trimmed().isEmpty()
                                      ? (out->dbExtraSearchPath.clear(), true)
                                      : parseSchemas(extra.toString(), &out->dbExtraSearchPath))) {
            *error = QStringLiteral("%1: db_extra_search_path must list schema names").arg(path);
            return false;
        }
        if (const QJsonValue proxies = o.value(QLatin1String("trusted_proxies"));
            proxies.isString()) {
            for (const QString& part : proxies.toString().split(u',', Qt::SkipEmptyParts)) {
                // Empty parts are skipped by the split, but one holding only spaces becomes a null
                // address and fails the load.
                const QHostAddress address(part.trimmed());
                if (address.isNull()) {
                    *error = QStringLiteral("%1: trusted_proxies must list IP addresses").arg(path);
                    return false;
                }
                // Stored in Qt's own spelling, so 0:0:0:0:0:0:0:1 is kept as ::1.
                out->trustedProxies << address.toString();
            }
        }
        // The LiveKit values are not required; a file without them still loads, leaving them
        // empty.
        if (out->jwtSecret.size() < 32 || out->anonKey.isEmpty() || out->serviceKey.isEmpty()) {
            *error =
                QStringLiteral("%1 is incomplete (jwt_secret, anon_key, service_key)").arg(path);
            return false;
        }
        // Tighten a file someone loosened by hand.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    // 48 random bytes encode to 64 characters, well above the 32 that loading demands.
    out->jwtSecret = Jwt::base64Url(randomBytes(48));
    const Jwt jwt(out->jwtSecret);
    out->anonKey = roleKey(jwt, QStringLiteral("anon"));
    out->serviceKey = roleKey(jwt, QStringLiteral("service_role"));
    out->livekitApiKey = "API" + randomBytes(9).toHex();
    out->livekitApiSecret = Jwt::base64Url(randomBytes(32));
    out->livekitUrl = QStringLiteral("ws://127.0.0.1:7880");
    // Only the secrets and the LiveKit URL are written. Limits, schemas and proxies stay out, so
    // their built-in defaults apply until someone adds the keys.
    const QJsonObject o{
        {QStringLiteral("jwt_secret"), QString::fromLatin1(out->jwtSecret)},
        {QStringLiteral("anon_key"), QString::fromLatin1(out->anonKey)},
        {QStringLiteral("service_key"), QString::fromLatin1(out->serviceKey)},
        {QStringLiteral("livekit_api_key"), QString::fromLatin1(out->livekitApiKey)},
        {QStringLiteral("livekit_api_secret"), QString::fromLatin1(out->livekitApiSecret)},
        {QStringLiteral("livekit_url"), out->livekitUrl}};
    // QSaveFile writes a temporary file and renames it on commit, so a failure leaves no
    // half-written settings.json for the next start to trip over. Permissions are narrowed before
    // the write, so the secrets never sit in a file with wider access.
    QSaveFile sf(path);
    if (!sf.open(QIODevice::WriteOnly) ||
        !sf.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        sf.write(QJsonDocument(o).toJson()) < 0 || !sf.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Collects into a local list and assigns it only on success, so a refused text leaves the caller's
// schemas untouched. Order is kept and repeats are dropped: "a, b,a" gives a and b.
bool Settings::parseSchemas(const QString& text, QStringList* out) {
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    QStringList schemas;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString s = part.trimmed();
        // The limit counts UTF-8 bytes, not characters: 40 two-byte letters make 80 bytes and are
        // refused.
        if (s.isEmpty() || s.toUtf8().size() > 63 || control.match(s).hasMatch())
            return false;
        if (!schemas.contains(s))
            schemas.append(s);
    }
    if (schemas.isEmpty())
        return false;
    *out = schemas;
    return true;
}

} // namespace halvio::backend
