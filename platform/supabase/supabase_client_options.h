#pragma once

#include "platform/supabase/auth_options.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace halvio::supabase {

// Settings of a SupabaseClient. The defaults are those of the application; tests override
// the clock, the verifier source and the transport.
struct SupabaseClientOptions {
    QString schema = QStringLiteral("public");
    // Bound on every HTTP request; no answer in time is a BackendError (Timeout).
    std::chrono::milliseconds requestTimeout{30000};
    // Requests are sent through this manager when given (it stays owned by the caller).
    QNetworkAccessManager* networkAccessManager = nullptr;
    // Unix time in milliseconds; the system clock when empty.
    std::function<qint64()> clock;

    struct Rest {
        // GET/HEAD retries on a network failure or 503/520 (waits 1 s, 2 s, 4 s).
        int maxRetries = 3;
    } rest;

    struct Auth {
        AuthFlowType flowType = AuthFlowType::Pkce;
        bool autoRefreshToken = true;
        bool persistSession = true;
        // Empty: "sb-<first label of the host>-auth-token".
        QString storageKey{};
        QString codeVerifierKey = QStringLiteral("supabase.auth.token-code-verifier");
        // Produces PKCE verifiers; a secure random source when empty.
        std::function<QString()> codeVerifierGenerator;
    } auth;

    struct Realtime {
        QString vsn = QStringLiteral("2.0.0"); // "1.0.0": JSON object frames
        std::chrono::milliseconds heartbeatInterval{25000};
        std::chrono::milliseconds timeout{10000}; // push and join replies
        // Waits before reconnect attempts 1, 2, 3…; the last one repeats.
        QList<std::chrono::milliseconds> reconnectAfter{
            std::chrono::milliseconds{1000}, std::chrono::milliseconds{2000},
            std::chrono::milliseconds{5000}, std::chrono::milliseconds{10000}};
        QList<std::chrono::milliseconds> rejoinAfter{
            std::chrono::milliseconds{1000}, std::chrono::milliseconds{2000},
            std::chrono::milliseconds{5000}, std::chrono::milliseconds{10000}};
    } realtime;
};

} // namespace halvio::supabase
