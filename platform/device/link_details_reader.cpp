/*
 * Reads a web page's title, description and image address for a link preview. read() has fetch()
 * get the bytes, then parse() picks the details, resolving image addresses against the URL that
 * finally answered. fetch() follows redirects by hand so that checkAddress() runs before each
 * request. Failures travel as exceptions through the awaiting coroutines.
 */
#include "platform/device/link_details_reader.h"

#include "platform/async/one_shot.h"
#include "platform/device/html_head.h"

#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

bool linkAddressIsPublic(QHostAddress address) {
    // An IPv4 address wrapped in IPv6 is unwrapped first; otherwise its protocol would read as
    // IPv6 and the IPv4 range tests below would be skipped.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() ||
        address.isSiteLocal() || address.isUniqueLocalUnicast() || address.isMulticast() ||
        address.isBroadcast() || !address.isGlobal())
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 a = address.toIPv4Address();
        // "this network" and the shared address space of carrier NAT
        if ((a >> 24) == 0 || (a & 0xFFC00000u) == 0x64400000u)
            return false;
    }
    return true;
}

QString linkPlainText(QString text) {
    // Page texts are shown as they are: no markup, one line of spaces.
    text.remove(QRegularExpression(u"<[^>]*>"_s));
    // Runs after the tags are gone, so the spaces and line breaks left around them collapse too:
    // "<b>Big</b>  <i>news</i>" becomes "Big news".
    text = text.simplified();
    constexpr int kMax = 500;
    if (text.size() > kMax)
        text = text.left(kMax);
    return text;
}

// Takes the first key whose value still has text after cleaning, so a tag holding only markup or
// spaces does not hide a later one. The fallback is cleaned the same way, and nullopt means
// nothing was left.
std::optional<QString> linkFirst(const HtmlHead::Found& found, std::initializer_list<QString> keys,
                                 const QString& fallback = {}) {
    for (const QString& key : keys) {
        const QString value = linkPlainText(found.meta.value(key));
        if (!value.isEmpty())
            return value;
    }
    const QString plain = linkPlainText(fallback);
    if (!plain.isEmpty())
        return plain;
    return std::nullopt;
}

} // namespace

LinkDetailsReader::LinkDetailsReader(QObject* parent)
    : LinkDetailsReader(Options{}, parent) {}

LinkDetailsReader::LinkDetailsReader(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_network(new QNetworkAccessManager(this)) {}

LinkDetailsReader::~LinkDetailsReader() = default;

LinkDetails LinkDetailsReader::parse(const QByteArray& html, const QUrl& base) {
    LinkDetails details;
    const HtmlHead::Found found = HtmlHead::instance().read(html);

    details.title = linkFirst(found, {u"og:title"_s, u"twitter:title"_s}, found.title);
    details.description =
        linkFirst(found, {u"og:description"_s, u"twitter:description"_s, u"description"_s});
    // An empty value, or one that does not resolve to http or https, such as a data: image, passes
    // the turn to the next key.
    for (const QString& key : {u"og:image"_s, u"og:image:url"_s, u"twitter:image"_s}) {
        const QString raw = found.meta.value(key).trimmed();
        if (raw.isEmpty())
            continue;
        // A relative value takes the page's place: "img/p.png" on a page at /news/today becomes
        // /news/img/p.png.
        const QUrl image = base.resolved(QUrl(raw));
        if (image.isValid() && (image.scheme() == u"https" || image.scheme() == u"http")) {
            details.image = image.toString(QUrl::FullyEncoded);
            break;
        }
    }
    return details;
}

QCoro::Task<> LinkDetailsReader::checkAddress(QUrl url) const {
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") ||
        url.host().isEmpty())
        throw std::runtime_error("only http and https addresses are read");
    // Comes after the scheme test, so the option relaxes only the host rules.
    if (m_options.allowPrivateHosts)
        co_return;
    const QString host = url.host();
    QHostAddress literal;
    QList<QHostAddress> addresses;
    // A host written as a numeric address needs no name lookup.
    if (literal.setAddress(host)) {
        addresses.append(literal);
    } else {
        if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 ||
            host.endsWith(u".localhost"_s, Qt::CaseInsensitive))
            throw std::runtime_error("local hosts are not read");
        OneShot<QList<QHostAddress>> shot;
        QHostInfo::lookupHost(
            host, const_cast<LinkDetailsReader*>(this), [shot](const QHostInfo& info) {
                // A failed lookup becomes an empty list, which is reported below as host not
                // found.
                shot.resolve(info.error() == QHostInfo::NoError ? info.addresses()
                                                                : QList<QHostAddress>{});
            });
        addresses = co_await shot;
    }
    if (addresses.isEmpty())
        throw std::runtime_error("host not found");
    // One refused address is enough to refuse the host, even if its others pass.
    for (const QHostAddress& address : addresses)
        if (!linkAddressIsPublic(address))
            throw std::runtime_error("local and private hosts are not read");
}

QCoro::Task<QByteArray> LinkDetailsReader::fetch(QUrl url, QUrl* finalUrl) {
    QPointer<LinkDetailsReader> self{this};
    // The first request is hop 0, so maxRedirects = 3 allows four requests; a redirect from the
    // fourth ends in "too many redirects".
    for (int hop = 0; hop <= m_options.maxRedirects; ++hop) {
        co_await checkAddress(url);
        // The reader may have been destroyed during the wait, and m_network with it.
        if (!self)
            throw std::runtime_error("reader gone");
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(m_options.timeoutMs);
        request.setRawHeader("Accept", "text/html,application/xhtml+xml");
        request.setMaximumRedirectsAllowed(0);
        QNetworkReply* reply = m_network->get(request);
        // Shared between this coroutine and the readyRead handler, which fills it while the
        // coroutine is suspended.
        auto buffer = std::make_shared<QByteArray>();
        auto capped = std::make_shared<bool>(false);
        const qint64 cap = m_options.maxBytes;
        connect(reply, &QNetworkReply::readyRead, reply, [reply, buffer, capped, cap] {
            // Asks for one byte beyond the cap, which tells a page of exactly cap bytes from a
            // longer one. The extra byte is cut off again, and the capped flag is set before
            // abort(), which itself finishes the reply.
            buffer->append(reply->read(cap - buffer->size() + 1));
            if (buffer->size() > cap) {
                buffer->truncate(cap);
                *capped = true;
                reply->abort();
            }
        });
        // Waits a second longer than the transfer timeout, so that a stalled transfer normally
        // ends with its own error first. This wait also bounds a reply that keeps sending slowly.
        co_await qCoro(reply).waitForFinished(
            std::chrono::milliseconds(m_options.timeoutMs + 1000));
        if (!self) {
            reply->deleteLater();
            throw std::runtime_error("reader gone");
        }
        // Deletion waits for the event loop, so the reply can still be read below, where nothing
        // suspends again.
        reply->deleteLater();
        if (!reply->isFinished()) {
            reply->abort();
            throw std::runtime_error("page read timed out");
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const QUrl target =
                reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (!target.isValid())
                throw std::runtime_error("redirect without a target");
            // The target may be relative; the new URL goes through checkAddress() at the top of
            // the loop.
            url = url.resolved(target);
            continue;
        }
        // A capped page skips the error test because its own abort() left an error on the reply.
        // Its first maxBytes still count as the page if the status is 2xx.
        if (!*capped) {
            if (reply->error() != QNetworkReply::NoError)
                throw std::runtime_error(reply->errorString().toStdString());
            buffer->append(reply->read(cap - buffer->size()));
        }
        if (status < 200 || status >= 300)
            throw std::runtime_error("page answered " + std::to_string(status));
        *finalUrl = url;
        co_return *buffer;
    }
    throw std::runtime_error("too many redirects");
}

QCoro::Task<LinkDetails> LinkDetailsReader::read(QUrl url) {
    QUrl finalUrl = url;
    const QByteArray html = co_await fetch(url, &finalUrl);
    co_return parse(html, finalUrl);
}

} // namespace halvio
