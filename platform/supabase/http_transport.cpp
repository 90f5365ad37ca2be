/*
 * Sends HTTP requests through QNetworkAccessManager and lets coroutines await the answer. Each
 * send picks a bearer, builds the Qt request, registers a Flight and waits on it until the reply
 * finishes or something cancels it. Shutdown and the request's owner both cancel through the
 * Flight, which ends the wait with CancelledError. Answers with an HTTP status are returned even
 * for 4xx and 5xx; timeouts and network failures throw BackendError. Because the transport may be
 * destroyed during a wait, its members are checked through a guard afterwards.
 */
#include "platform/supabase/http_transport.h"

#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/async/post_to_event_loop.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_logging.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QUrl>

#include <memory>

#ifndef HALVIO_CLIENT_VERSION
// Fallback for builds that define no version; the client info then reads "halvio/0".
#define HALVIO_CLIENT_VERSION "0"
#endif

namespace halvio::supabase {

using namespace Qt::StringLiterals;

namespace {

// Qt sorts its errors by layer: 1-199 connection and proxy failures mean the answer is
// missing or cut off even when a status line arrived. Protocol and content errors come with
// a status (Qt reports an HTTP 400 as ProtocolInvalidOperationError) and are real answers.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    const int code = static_cast<int>(error);
    return code >= 1 && code < 200;
}

// Falls back to the number when the enum has no name for the value.
QString errorName(QNetworkReply::NetworkError error) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(error));
}

} // namespace

// One reply on its way. The awaiter waits on `finished` rather than on the reply's signal: the
// reply may be deleted with the manager, and the awaiter must still resume.
struct HttpTransport::Flight {
    QPointer<QNetworkReply> reply;
    OneShot<> finished;
    bool cancelled = false;

    // The flag is set before resolving, because the awaiter reads it to tell a cancelled request
    // from a finished one.
    void cancel() {
        cancelled = true;
        finished.resolve();
        if (reply)
            reply->abort();
    }
};

HttpTransport::HttpTransport(QString apiKey, QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent)
    , m_apiKey(std::move(apiKey))
    , m_manager(manager)
    , m_clientInfo(QByteArrayLiteral("halvio/" HALVIO_CLIENT_VERSION)) {
    // A manager passed in stays the caller's; one made here is a child of the transport and goes
    // with it.
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
}

HttpTransport::~HttpTransport() {
    shutDown();
}

// Closing is flagged first so that new sends are refused. The list is emptied before the loop
// because a resumed awaiter erases its own flight from m_flights, which would disturb the
// iteration.
void HttpTransport::shutDown() {
    m_closing = true;
    for (const auto& flight : std::exchange(m_flights, {}))
        flight->cancel();
}

void HttpTransport::setTokenProvider(TokenProvider provider) {
    m_tokenProvider = std::move(provider);
}

void HttpTransport::setDefaultTimeout(std::chrono::milliseconds timeout) {
    m_timeout = timeout;
}

void HttpTransport::setClientInfo(QByteArray value) {
    m_clientInfo = std::move(value);
}

// The public key stands in both when there is no provider and when it gives an empty token, as for
// a signed-out user.
QCoro::Task<QString> HttpTransport::currentBearer() {
    if (!m_tokenProvider)
        co_return QString(m_apiKey);
    const QString token = co_await m_tokenProvider();
    co_return token.isEmpty() ? QString(m_apiKey) : token;
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request) {
    QPointer<HttpTransport> self(this);
    if (m_closing || applicationIsGoing())
        throw CancelledError();
    QString bearer;
    // An explicit bearer wins, even an empty one, which adds no Authorization header. A caller's
    // own Authorization header comes next, and the session is asked last.
    if (request.bearer)
        bearer = *request.bearer;
    else if (!request.hasHeader("Authorization"))
        bearer = co_await currentBearer();
    // Fetching the token may have suspended, so everything is checked again before anything is
    // sent.
    if (!self || m_closing || !m_manager || request.ownerGone() || applicationIsGoing())
        throw CancelledError();

    QNetworkRequest req(QUrl::fromEncoded(request.url, QUrl::StrictMode));
    // Redirects are not followed; a 3xx comes back to the caller as an ordinary answer.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setRawHeader("X-Client-Info", m_clientInfo);
    if (!request.hasHeader("apikey"))
        req.setRawHeader("apikey", m_apiKey.toUtf8());
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    // Set after the defaults, since setRawHeader replaces an earlier value of the same name.
    for (const auto& [name, value] : std::as_const(request.headers))
        req.setRawHeader(name, value);
    const auto timeout = request.timeout.value_or(m_timeout);
    req.setTransferTimeout(static_cast<int>(timeout.count()));

    QNetworkReply* raw = nullptr;
    QFile* bodyFile = nullptr;
    if (!request.bodyFile.isEmpty()) {
        bodyFile = new QFile(request.bodyFile);
        if (!bodyFile->open(QIODevice::ReadOnly)) {
            delete bodyFile;
            throw BackendError(BackendError::Kind::Client, 0, u"cannot read the file to upload"_s);
        }
    }
    if (bodyFile) {
        // Read as it goes out: a large file never sits whole in memory.
        raw = m_manager->sendCustomRequest(req, request.method, bodyFile);
        // Ties the open file to the reply, which reads from it during the upload, so both are
        // deleted together.
        bodyFile->setParent(raw);
    } else if (request.method == "GET" && !request.body)
        raw = m_manager->get(req);
    else if (request.method == "HEAD")
        raw = m_manager->head(req);
    else
        raw =
            m_manager->sendCustomRequest(req, request.method, request.body.value_or(QByteArray()));

    auto flight = std::make_shared<Flight>();
    flight->reply = raw;
    // Copies share one state: the signal handler and cancel() resolve what this coroutine awaits.
    const OneShot<> finished = flight->finished;
    connect(raw, &QNetworkReply::finished, raw, [finished] { finished.resolve(); });
    // Covers a reply that finished before the signal was connected, which would otherwise leave
    // the awaiter waiting.
    if (raw->isFinished())
        finished.resolve();
    m_flights.push_back(flight);
    if (request.ownerGone()) {
        // The owner went while the request was being handed to the manager.
        flight->cancel();
    } else if (request.hasOwner) {
        // The handler holds the flight weakly so as not to prolong its life, and with `raw` as
        // context the connection ends with the reply.
        std::weak_ptr<Flight> weak = flight;
        connect(request.owner.data(), &QObject::destroyed, raw, [weak] {
            if (auto f = weak.lock())
                f->cancel();
        });
    }

    co_await finished;

    // The transport may be gone (it cancelled the flight then) and the reply with it.
    if (self)
        std::erase(m_flights, flight);
    const QPointer<QNetworkReply> replyGuard = flight->reply;
    // Schedules the reply's deletion on every way out below, including the throws.
    const auto dropReply = qScopeGuard([replyGuard] {
        if (replyGuard)
            replyGuard->deleteLater();
    });
    if (flight->cancelled || !replyGuard) {
        qCDebug(lcRest) << "request cancelled:" << request.method
                        << QUrl::fromEncoded(request.url).adjusted(QUrl::RemoveQuery).toString();
        throw CancelledError();
    }
    QNetworkReply* reply = replyGuard.data();

    const auto error = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Deliberate cancels have left above, so a cancelled operation without a status is taken as
    // the transfer timeout.
    if (error == QNetworkReply::TimeoutError ||
        (error == QNetworkReply::OperationCanceledError && !statusAttr.isValid())) {
        qCDebug(lcRest) << "request timed out:" << request.method
                        << QUrl::fromEncoded(request.url).adjusted(QUrl::RemoveQuery).toString();
        throw BackendError(BackendError::Kind::Timeout, 0, u"request timed out"_s);
    }
    // A 404 has an error too, but its code lies outside 1-199 and a status is present, so it
    // passes on as an answer. A connection dropped halfway throws despite its status.
    if (error != QNetworkReply::NoError && (isTransportFailure(error) || !statusAttr.isValid())) {
        qCDebug(lcRest) << "request failed:" << request.method
                        << QUrl::fromEncoded(request.url).adjusted(QUrl::RemoveQuery).toString()
                        << errorName(error);
        throw BackendError(BackendError::Kind::Network, 0,
                           u"network failure: "_s + errorName(error));
    }

    HttpResponse response;
    response.status = statusAttr.toInt();
    response.statusText =
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    // Lower-cased here to keep the promise HttpResponse makes about its header names.
    for (const auto& [name, value] : reply->rawHeaderPairs())
        response.headers.append(qMakePair(name.toLower(), value));
    response.body = reply->readAll();
    co_return response;
}

} // namespace halvio::supabase
