/*
 * Turns sticker queries into HTTP requests and JSON answers into pages, with one download path for
 * searches and pictures. search() builds the address and parses the body. download() checks the
 * scheme, starts the request and suspends on a one-shot that the reply's end or destruction
 * resolves. The limits on size, time and redirects are applied there, and a reply destroyed during
 * the wait ends in CancelledError instead of GifServiceError.
 */
#include "platform/stickers/gif_service_client.h"

#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/stickers/gif_service_error.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcGifService, "halvio.stickers")

namespace halvio::stickers {

namespace {

using Kind = GifServiceError::Kind;

QString loggable(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery).toString();
}

} // namespace

GifServiceClient::GifServiceClient(GifServiceSettings settings, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_settings(std::move(settings)) {}

GifServiceClient::~GifServiceClient() = default;

QCoro::Task<GifStickerPage> GifServiceClient::search(QString query, int offset) {
    if (!m_settings.isValid())
        throw GifServiceError(Kind::NotConfigured, QStringLiteral("no GIF service is configured"));
    // The trimmed text picks the route, so a query of spaces reads the trending stickers and sends
    // no q.
    const QString trimmed = query.trimmed();
    QUrl url(m_settings.url + (trimmed.isEmpty() ? QStringLiteral("/v1/stickers/trending")
                                                 : QStringLiteral("/v1/stickers/search")));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("api_key"), m_settings.apiKey);
    // Encoded here because QUrlQuery leaves a plus sign as it is, which a server may read as a
    // space: "a+b" is sent as "a%2Bb".
    if (!trimmed.isEmpty())
        q.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    q.addQueryItem(QStringLiteral("limit"), QString::number(m_settings.pageSize));
    q.addQueryItem(QStringLiteral("offset"), QString::number(std::max(offset, 0)));
    q.addQueryItem(QStringLiteral("rating"), QStringLiteral("g"));
    url.setQuery(q);
    const QByteArray body = co_await download(url);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // A parse failure gives a null document, so this one test covers it as well as JSON whose top
    // level is an array.
    if (!doc.isObject())
        throw GifServiceError(Kind::Malformed, QStringLiteral("the service's answer is not JSON"));
    co_return GifStickerPage::fromJson(doc.object());
}

QCoro::Task<QByteArray> GifServiceClient::download(QUrl url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw GifServiceError(Kind::Refused, QStringLiteral("not a web address"));
    QNetworkRequest req(url);
    req.setTransferTimeout(m_settings.timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(3);
    const qint64 limit = m_settings.maxDownloadBytes;

    // The manager owns the reply, so destroying the client during the wait destroys the reply too
    // and turns this pointer null.
    QPointer<QNetworkReply> reply = m_network->get(req);
    // Shared between the lambdas and the coroutine, to tell a size cut-off from other failures
    // after the wait.
    auto tooLarge = std::make_shared<bool>(false);
    const OneShot<> finished;
    finished.resolveOnDestroy(reply.data());
    connect(reply, &QNetworkReply::finished, reply, [finished] { finished.resolve(); });
    // Cut off as soon as the announced or received size passes the limit.
    auto check = [reply, tooLarge, limit](qint64 received, qint64 total) {
        // An unknown total comes as -1 and passes, leaving the received count to decide; exactly
        // limit bytes are allowed. The flag is set before abort(), because abort() emits finished.
        if (reply && (received > limit || total > limit)) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::downloadProgress, reply, check);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        if (reply)
            check(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    // Covers a reply that finished before the connection was made, whose signal would not come
    // again.
    if (reply->isFinished())
        finished.resolve();

    co_await finished;

    // The client may be gone after the wait, so the code from here on uses locals and the reply,
    // and no members.
    if (!reply)
        throw CancelledError();
    const auto dropReply = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    // Tested before the reply's error, since abort() sets one too and the cut-off would be
    // reported as another kind.
    if (*tooLarge) {
        qCDebug(lcGifService) << "download over the size limit:" << loggable(url);
        throw GifServiceError(Kind::TooLarge, QStringLiteral("the file is too large"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        qCDebug(lcGifService) << "download failed:" << loggable(url) << status << reply->error();
        // Without an HTTP answer the status is 0 and the failure counts as Network; a 404 counts
        // as Refused.
        const Kind kind = status >= 400 ? Kind::Refused : Kind::Network;
        throw GifServiceError(kind, QStringLiteral("the GIF service answered %1").arg(status));
    }
    QByteArray bytes = reply->readAll();
    if (bytes.size() > limit)
        throw GifServiceError(Kind::TooLarge, QStringLiteral("the file is too large"));
    co_return bytes;
}

} // namespace halvio::stickers
