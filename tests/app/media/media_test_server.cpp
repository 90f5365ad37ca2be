/*
 * Answers HTTP requests on the loopback address from files held in memory, so picture loading can
 * be tested without a network. serve() fills the table, and the route set up by the constructor
 * looks each requested name up in it. The lookup happens per request, so files can be added or
 * replaced while the server listens.
 */
#include "tests/app/media/media_test_server.h"

#include "tests/support/test_support.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QPainter>

namespace halvio::test {

MediaTestServer::MediaTestServer()
    : m_server(std::make_unique<QHttpServer>()) {
    m_server->route(QStringLiteral("/<arg>"), [this](const QString& name) {
        // Counted before the lookup, so requests that end in 404 are counted too.
        m_hits[name] += 1;
        const auto it = m_files.constFind(name);
        if (it == m_files.constEnd())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(it->second, it->first);
    });
    // No port is passed, so the system picks a free one; a failed listen leaves 0 here, which
    // listening() reports as false.
    m_port = m_server->listen(QHostAddress::LocalHost);
}

MediaTestServer::~MediaTestServer() = default;

QString MediaTestServer::url(const QString& name) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

void MediaTestServer::serve(const QString& name, const QByteArray& bytes, const QByteArray& mime) {
    m_files.insert(name, {bytes, mime});
}

QByteArray MediaTestServer::picture(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, color.lighter(140));
    gradient.setColorAt(1, color.darker(140));
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(qMax(10, size.height() / 8));
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter,
               QStringLiteral("%1×%2").arg(size.width()).arg(size.height()));
    p.end();
    return encodedImage(image);
}

QString MediaTestServer::servePicture(const QString& name, QSize size, QColor color) {
    serve(name, picture(size, color), "image/png");
    return url(name);
}

} // namespace halvio::test
