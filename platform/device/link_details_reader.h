#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace halvio {

// What a web page says about itself: its title, description and image address, as plain text.
struct LinkDetails {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> image;
};

// Fetches a web page and reads its details from the meta tags (Open Graph, then Twitter, then
// the plain title and description). Only http and https addresses on public hosts are fetched,
// every redirect is checked the same way, the whole read has a time limit, and only the first
// `maxBytes` of the page are read. Failures throw.
class LinkDetailsReader : public QObject {
    Q_OBJECT
public:
    struct Options {
        int timeoutMs = 10000;
        qint64 maxBytes = 512 * 1024;
        int maxRedirects = 3;
        // Loopback and private hosts are refused; a test serving its own page turns this on.
        bool allowPrivateHosts = false;
    };

    explicit LinkDetailsReader(QObject* parent = nullptr);
    LinkDetailsReader(Options options, QObject* parent = nullptr);
    ~LinkDetailsReader() override;

    QCoro::Task<LinkDetails> read(QUrl url);

    // Reads the details of an HTML document; relative image addresses against `base`.
    static LinkDetails parse(const QByteArray& html, const QUrl& base);
    // Throws when the address may not be fetched (scheme, or a host that is not public).
    QCoro::Task<> checkAddress(QUrl url) const;

    const Options& options() const { return m_options; }

private:
    QCoro::Task<QByteArray> fetch(QUrl url, QUrl* finalUrl);

    Options m_options;
    QNetworkAccessManager* m_network;
};

} // namespace halvio
