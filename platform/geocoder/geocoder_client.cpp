/*
 * Sends one place search over HTTP and returns the parsed hits or throws a GeocoderError naming
 * the kind of failure. Handlers on the reply collect the body and abort it when it runs too long
 * or grows too large, noting the cause in a shared Ending. search() sleeps until the reply
 * finishes or is destroyed, then judges the outcome, cause first.
 */
#include "platform/geocoder/geocoder_client.h"

#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/geocoder/geocoder_error.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcGeocoder, "halvio.geocoder")

namespace halvio::geocoder {

namespace {

using Kind = GeocoderError::Kind;

// What a finished reply came to.
struct Ending {
    bool tooLarge = false;
    bool timedOut = false;
};

} // namespace

GeocoderClient::GeocoderClient(GeocoderSettings settings, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_settings(std::move(settings)) {}

GeocoderClient::~GeocoderClient() = default;

QUrl GeocoderClient::searchUrl(const GeocoderSettings& settings, const QString& query) {
    QUrl url(settings.url + QStringLiteral("/search"));
    QUrlQuery q;
    // Encoded beforehand because QUrlQuery leaves a plus sign as it is, and servers commonly read
    // that as a space: "a+b" is sent as "a%2Bb".
    q.addQueryItem(QStringLiteral("q"),
                   QString::fromLatin1(QUrl::toPercentEncoding(query.trimmed())));
    q.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    q.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("limit"), QStringLiteral("20"));
    q.addQueryItem(QStringLiteral("accept-language"), QStringLiteral("ar"));
    url.setQuery(q);
    return url;
}

QCoro::Task<QList<GeocodedPlace>> GeocoderClient::search(QString query) {
    if (!m_settings.isValid())
        throw GeocoderError(Kind::NotConfigured, QStringLiteral("no place-search service is set"));
    const QUrl url = searchUrl(m_settings, query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.userAgent);
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    // Copied before the wait; nothing after co_await touches a member, so the coroutine can finish
    // even if the client is gone.
    const qint64 limit = m_settings.maxBytes;

    QPointer<QNetworkReply> reply = m_network->get(request);
    auto ending = std::make_shared<Ending>();
    auto body = std::make_shared<QByteArray>();
    const OneShot<> finished;
    // Destroying the client takes its network manager and the reply along; this wakes the waiting
    // search, which then throws CancelledError.
    finished.resolveOnDestroy(reply.data());
    connect(reply, &QNetworkReply::finished, reply, [finished] { finished.resolve(); });
    // The whole answer within the time: a service that drips bytes is cut off too.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, ending] {
        // Set before abort(), because aborting finishes the reply and the cause must be known by
        // then.
        ending->timedOut = true;
        if (reply)
            reply->abort();
    });
    timer->start(m_settings.timeoutMs);
    auto tooLarge = [reply, ending] {
        ending->tooLarge = true;
        if (reply)
            reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, tooLarge] {
        // Refuses an answer by its declared length before reading the body. Without that header
        // the value is 0, and the count in readyRead decides.
        if (reply && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            tooLarge();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, limit, tooLarge] {
        if (!reply)
            return;
        // Reads at most one byte past the limit: with a limit of 100 and 100 bytes held, one more
        // makes 101 and the answer is refused, while exactly 100 is accepted.
        body->append(reply->read(limit - body->size() + 1));
        if (body->size() > limit)
            tooLarge();
    });
    // A reply that finished before the handlers were connected will not signal again.
    if (reply->isFinished())
        finished.resolve();

    co_await finished;

    if (!reply)
        throw CancelledError();
    // Releases the reply on every way out from here, by return or by throw.
    const auto dropReply = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // The query is removed so that the searched text stays out of the log lines below.
    const QString where = url.adjusted(QUrl::RemoveQuery).toString();
    // The two causes come before status and error, since an aborted reply also carries a cancel
    // error that would be reported as a network failure.
    if (ending->timedOut) {
        qCDebug(lcGeocoder) << "place search timed out:" << where;
        throw GeocoderError(Kind::Timeout, QStringLiteral("the place search took too long"));
    }
    if (ending->tooLarge) {
        qCDebug(lcGeocoder) << "place search answer over the size limit:" << where;
        throw GeocoderError(Kind::TooLarge, QStringLiteral("the answer is too large"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before error(), because Qt reports an answer like 404 as an error too. Status 0 means
    // no HTTP answer came, which is left to the network branch.
    if (status != 0 && status != 200) {
        qCDebug(lcGeocoder) << "place search answered" << status << where;
        throw GeocoderError(Kind::Status, QStringLiteral("the service answered %1").arg(status));
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcGeocoder) << "place search failed:" << where << reply->error();
        throw GeocoderError(Kind::Network, reply->errorString());
    }
    // Takes up bytes still waiting in the reply after the last readyRead, under the same limit.
    body->append(reply->read(limit - body->size() + 1));
    if (body->size() > limit)
        throw GeocoderError(Kind::TooLarge, QStringLiteral("the answer is too large"));
    auto places = GeocodedPlace::listFromJson(*body, query);
    // An empty list is a valid result and is returned; only a body that is no JSON array is
    // malformed.
    if (!places)
        throw GeocoderError(Kind::Malformed, QStringLiteral("the answer is not a list of places"));
    co_return *places;
}

} // namespace halvio::geocoder
