/*
 * Turns each request into a coroutine that yields parsed data or none. Page and surah requests
 * check their number, build a path and share one step that digs out the list of ayahs; downloads
 * and prayer times build or check their own URL. All of them end in get(), which alone talks to
 * the network and applies the time limit, the status check and the size cap. The client may be
 * destroyed while a request waits, so the code after each wait works on local values, not on
 * members.
 */
#include "platform/tools/quran_text_client.h"

#include "platform/async/one_shot.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio::tools {

QuranTextClient::QuranTextClient(ToolsServiceSettings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_network(new QNetworkAccessManager(this)) {}

QuranTextClient::~QuranTextClient() = default;

QCoro::Task<std::optional<QByteArray>> QuranTextClient::get(QUrl url, qint64 cap) {
    // The coroutine can outlive the client, so this pointer is what tells it, after the wait,
    // whether the client still exists.
    QPointer self{this};
    if (!url.isValid())
        co_return std::nullopt;
    QNetworkRequest request(url);
    request.setTransferTimeout(m_settings.timeoutMs);
    // A redirect is not followed: it arrives as a 3xx status and is refused below. So the host
    // that download() checked is also the one that answers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Parented to the manager: the reply goes (aborted) with the client.
    QNetworkReply* reply = m_network->get(request);
    // Shared between the reply's handlers and this coroutine, so both stay valid whichever of the
    // two goes first.
    auto buffer = std::make_shared<QByteArray>();
    auto capped = std::make_shared<bool>(false);
    // Stops an oversized reply as soon as its headers announce the length. Without a
    // Content-Length the value reads as 0 and passes, and the count of bytes received decides
    // instead.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, capped, cap] {
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > cap) {
            *capped = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, buffer, capped, cap] {
        // Asks for one byte more than still fits, which is enough to notice an overrun without
        // storing it. With a cap of 100 and 90 bytes held it reads up to 11, and 101 bytes mark
        // the reply as capped.
        buffer->append(reply->read(cap - buffer->size() + 1));
        if (buffer->size() > cap) {
            *capped = true;
            reply->abort();
        }
    });
    const QPointer<QNetworkReply> guard{reply};
    // Not a wait on the reply's signal: a reply that goes with its manager never finishes, and
    // that wait would never end.
    const OneShot<bool> finished;
    connect(reply, &QNetworkReply::finished, reply, [finished] { finished.resolve(true); });
    finished.resolveOnDestroy(reply, false);
    // The transfer timeout restarts whenever data moves, so a slow trickle could go on for long.
    // This timer bounds the whole request: 15000 ms in the settings gives 16000 ms here. The reply
    // is its context, so it lapses with the reply.
    QTimer::singleShot(m_settings.timeoutMs + 1000, reply, [finished] { finished.resolve(false); });
    co_await finished;
    // With the client or the reply gone there is nothing left to read or release.
    if (!self || !guard)
        co_return std::nullopt;
    // Deletion waits for the event loop, so the reply can still be used in the rest of this
    // function, which has no further wait.
    reply->deleteLater();
    // Still running means that the timer ended the wait, not the reply.
    if (!reply->isFinished()) {
        reply->abort();
        co_return std::nullopt;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply without an HTTP status gives 0 here and is refused like any other status outside 200
    // to 299.
    if (*capped || reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        co_return std::nullopt;
    // Takes what arrived after the last readyRead, under the same limit of one byte over the cap.
    buffer->append(reply->read(cap - buffer->size() + 1));
    if (buffer->size() > cap)
        co_return std::nullopt;
    co_return *buffer;
}

QCoro::Task<std::optional<QJsonArray>> QuranTextClient::fetchAyahs(QString path) {
    if (!m_settings.isValid())
        co_return std::nullopt;
    QUrl url(m_settings.quranUrl);
    // Appends to the base URL's own path, so a service below a prefix works: a base path "/api"
    // gives "/api/v1/page/5/...". The paths passed in begin with a slash, which is why the
    // settings strip trailing ones.
    url.setPath(url.path() + path);
    const std::optional<QByteArray> body = co_await get(url, m_settings.maxReplyBytes);
    if (!body)
        co_return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return std::nullopt;
    // An absent or mistyped "data" turns into an empty object, so the array check below catches
    // every wrong shape at once.
    const QJsonValue ayahs = doc.object().value(u"data"_s).toObject().value(u"ayahs"_s);
    if (!ayahs.isArray())
        co_return std::nullopt;
    co_return ayahs.toArray();
}

QCoro::Task<std::optional<QJsonArray>> QuranTextClient::fetchPage(int page) {
    if (page < 1 || page > 604)
        co_return std::nullopt;
    const QString path = u"/v1/page/%1/"_s.arg(page) +
                         QString::fromLatin1(QUrl::toPercentEncoding(m_settings.edition));
    co_return co_await fetchAyahs(path);
}

QCoro::Task<std::optional<QJsonArray>> QuranTextClient::fetchSurah(int surah) {
    if (surah < 1 || surah > 114)
        co_return std::nullopt;
    const QString path = u"/v1/surah/%1/"_s.arg(surah) +
                         QString::fromLatin1(QUrl::toPercentEncoding(m_settings.edition));
    co_return co_await fetchAyahs(path);
}

QCoro::Task<std::optional<QByteArray>> QuranTextClient::download(QUrl url) {
    if (!m_settings.allowsAudio(url))
        co_return std::nullopt;
    co_return co_await get(url, m_settings.maxAudioBytes);
}

QCoro::Task<std::optional<QJsonObject>> QuranTextClient::fetchPrayerTimes(QString city) {
    // Needs only the prayer URL, not valid Quran settings, so prayer times work without a text
    // service.
    if (m_settings.prayerUrl.isEmpty() || city.isEmpty())
        co_return std::nullopt;
    QUrl url(m_settings.prayerUrl);
    url.setPath(url.path() + u"/v1/timings/"_s +
                QString::fromLatin1(QUrl::toPercentEncoding(city)));
    const std::optional<QByteArray> body = co_await get(url, m_settings.maxReplyBytes);
    if (!body)
        co_return std::nullopt;
    // Parse errors need no check of their own: a broken body gives an empty object, and "timings"
    // is then not an object.
    const QJsonDocument doc = QJsonDocument::fromJson(*body);
    const QJsonValue timings = doc.object().value(u"data"_s).toObject().value(u"timings"_s);
    if (!timings.isObject())
        co_return std::nullopt;
    co_return timings.toObject();
}

} // namespace halvio::tools
