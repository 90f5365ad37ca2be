#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>
#include <memory>

class QHttpServer;

namespace halvio::test {

// A loopback HTTP server for the media widget tests: files they make are served under flat
// names; any other name answers 404. Counts the requests per name.
class MediaTestServer {
public:
    MediaTestServer();
    ~MediaTestServer();

    bool listening() const { return m_port != 0; }
    QString url(const QString& name) const;
    void serve(const QString& name, const QByteArray& bytes, const QByteArray& mime);
    // A PNG of the size: a colour band with the size written on it.
    QString servePicture(const QString& name, QSize size, QColor color);
    int hits(const QString& name) const { return m_hits.value(name); }

    static QByteArray picture(QSize size, QColor color);

private:
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
    QHash<QString, QPair<QByteArray, QByteArray>> m_files;
    QHash<QString, int> m_hits;
};

} // namespace halvio::test
