#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <exception>

namespace halvio::supabase {

// A failed backend call. Thrown by every awaitable of the client; the fields keep what the
// server said (status, code, message, details, hint) so callers can word their own message. A
// request dropped with its owner or its client is no failure: it ends with CancelledError.
class BackendError : public std::exception {
public:
    enum class Kind {
        Rest,      // the query interface answered with an error body
        Auth,      // the auth service answered with an error
        Storage,   // the storage service answered with an error
        Functions, // an edge function answered non-2xx (body kept in `body`)
        Realtime,  // a channel push failed or timed out
        Network,   // no answer: connection refused or dropped, unreadable answer
        Timeout,   // no answer in time
        Client,    // raised by the client itself (e.g. no session, bad link)
    };

    BackendError() = default;
    BackendError(Kind kind, int status, QString message, QString code = {});

    Kind kind = Kind::Client;
    int status = 0;      // HTTP status; 0 when there was no answer
    QString code;        // server code ("23505", "PGRST116", "invalid_credentials", "409")
    QString message;     // server text, or a description of the failure
    QString details;     // REST `details`
    QString hint;        // REST `hint`
    QStringList reasons; // auth `weak_password.reasons`
    QJsonValue body;     // the parsed answer when there was one (functions read it)
    QByteArray rawBody;  // the answer's bytes

    // Server status 500-504 or 520-530, or no answer: worth trying again later.
    bool isRetryable() const;

    const char* what() const noexcept override;

    // Error built from a REST answer body (JSON object or plain text).
    static BackendError fromRest(int status, const QByteArray& body);
    // Error built from an auth answer; `apiVersioned` when the answer carried
    // X-Supabase-Api-Version 2024-01-01 or later.
    static BackendError fromAuth(int status, const QByteArray& body, bool apiVersioned);
    static BackendError fromStorage(int status, const QByteArray& body);

private:
    mutable QByteArray m_what;
};

} // namespace halvio::supabase
