#pragma once

#include "platform/supabase/http_request.h"
#include "platform/supabase/http_response.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;

namespace halvio::supabase {

// Sends the requests of every service over one QNetworkAccessManager. It adds `apikey`,
// `X-Client-Info` and, unless the request names its own, the bearer of the current session
// at send time (not when the request is built), and bounds every request by a timeout.
// A network failure or a timeout is thrown as BackendError (Network / Timeout); an HTTP
// error status is returned as a normal answer for the service to read. A request whose owner
// (HttpRequest::owner) is destroyed, or that is still in flight when the transport goes, is
// aborted and its awaiter resumes, from the event loop, with CancelledError.
class HttpTransport : public QObject {
    Q_OBJECT
public:
    using TokenProvider = std::function<QCoro::Task<QString>()>;

    // `manager` may be given (tests pass one that records requests); otherwise one is owned.
    HttpTransport(QString apiKey, QNetworkAccessManager* manager, QObject* parent = nullptr);
    ~HttpTransport() override;

    void setTokenProvider(TokenProvider provider);
    void setDefaultTimeout(std::chrono::milliseconds timeout);
    void setClientInfo(QByteArray value);
    // Retries of REST reads (GET/HEAD) on a network failure or 503/520.
    void setRestMaxRetries(int retries) { m_restMaxRetries = retries; }
    int restMaxRetries() const { return m_restMaxRetries; }

    const QString& apiKey() const { return m_apiKey; }
    QNetworkAccessManager* manager() const { return m_manager; }

    // The bearer the next request would carry.
    QCoro::Task<QString> currentBearer();

    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Requests sent and not yet answered.
    int inFlightCount() const { return int(m_flights.size()); }

    // Ends every request in flight with a cancelled error and refuses new ones. Called by the
    // owner while it is still whole: the waiters resumed here may try again at once.
    void shutDown();

private:
    struct Flight;

    QString m_apiKey;
    QPointer<QNetworkAccessManager> m_manager;
    TokenProvider m_tokenProvider;
    std::chrono::milliseconds m_timeout{30000};
    QByteArray m_clientInfo;
    int m_restMaxRetries = 3;
    std::vector<std::shared_ptr<Flight>> m_flights;
    bool m_closing = false;
};

} // namespace halvio::supabase
