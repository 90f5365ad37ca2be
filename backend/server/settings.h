#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace halvio::backend {

// Secrets and keys of one local backend, kept in <data dir>/settings.json (mode 0600).
// Generated on first start; the secret and the service key are never printed.
struct Settings {
    QString dataDir;
    QByteArray jwtSecret;  // HS256 secret for every token the server issues or accepts
    QByteArray anonKey;    // public client key (a JWT with role anon)
    QByteArray serviceKey; // service-role key (a JWT with role service_role)
    QByteArray livekitApiKey;
    QByteArray livekitApiSecret;
    QString livekitUrl;
    // Limits on what one request may send; optional keys of settings.json.
    qint64 maxBodyBytes = 10LL * 1024 * 1024;   // max_body_bytes
    qint64 maxUploadBytes = 50LL * 1024 * 1024; // max_upload_bytes (the hosted storage default)
    int headTimeoutMs = 10000;                  // header_timeout_ms: request line and headers
    int bodyIdleTimeoutMs = 10000;              // body_idle_timeout_ms: longest pause in a body
    // Schemas REST serves, the first the default (db_schemas, "a,b"; --db-schemas overrides).
    QStringList dbSchemas{QStringLiteral("public")};
    // Schemas searched after the request's own for unqualified names (db_extra_search_path,
    // "a,b"; "" for none).
    QStringList dbExtraSearchPath{QStringLiteral("public")};
    // Statements each request connection keeps prepared (statement_cache_size; 0: none;
    // --statement-cache overrides).
    int statementCacheSize = 256;
    // Addresses of the proxies in front of the server (trusted_proxies, "a,b"; repeatable
    // --trusted-proxy adds). Only a request from one of them keeps the forwarded-address headers
    // it carries; any other gets them set from the connection's peer address.
    QStringList trustedProxies;

    // "a, b" as schema names; false when empty or a name is no PostgreSQL identifier (at most
    // 63 bytes, no control characters; every name is quoted where it is used).
    static bool parseSchemas(const QString& text, QStringList* out);

    // Loads <dataDir>/settings.json or creates it with fresh random secrets.
    static bool loadOrCreate(const QString& dataDir, Settings* out, QString* error);
};

} // namespace halvio::backend
