#pragma once

#include <QByteArray>
#include <QString>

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

    // Loads <dataDir>/settings.json or creates it with fresh random secrets.
    static bool loadOrCreate(const QString& dataDir, Settings* out, QString* error);
};

} // namespace halvio::backend
