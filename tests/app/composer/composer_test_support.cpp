/*
 * Gives the composer tests scripted partners: a recorder that writes fixed bytes, a file picker
 * that answers from a queue and a small page server on the local machine. ComposerRig creates the
 * services and hands them out as plain pointers, so it must outlive each sheet that uses them.
 * Tests write files into the rig's temporary folder, queue their paths and let the picker hand
 * them over call by call.
 */
#include "tests/app/composer/composer_test_support.h"

#include "app/core/app_theme.h"
#include "app/media/media_api.h"
#include "app/media/upload_manager_service.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/posts_parts.h"
#include "platform/device/connectivity.h"
#include "platform/device/link_details_reader.h"
#include "platform/store/box.h"
#include "platform/store/preference_store.h"
#include "tests/support/await_outcome.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace halvio::test {

QByteArray ClipRecorder::m4aBytes() {
    // The literal is split because "f" is a hex digit and would be read as part of the escape
    // before it. The length 8 is given because QByteArray would otherwise stop at the first zero
    // byte.
    QByteArray bytes("\x00\x00\x00\x18"
                     "ftyp",
                     8);
    bytes += QByteArray("M4A ") + QByteArray("\x00\x00\x00\x00", 4) + "M4A isom";
    bytes += QByteArray(512, '\0');
    return bytes;
}

// The content is written at once, so the file is complete before stop() is called. If it cannot be
// opened, recording still counts as started.
void ClipRecorder::start(const QString& to) {
    path = to;
    QFile file(to);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    recording = true;
}

QCoro::Task<QString> ClipRecorder::stop() {
    recording = false;
    // With tells off, the caller gets an empty path although a file may have been written.
    const QString finished = tells ? path : QString();
    co_return finished;
}

// Each queue entry answers one call. An empty queue or an empty entry gives no file, and the empty
// entry is used up. An entry with several files yields its first, and the rest are dropped with
// it.
QCoro::Task<std::optional<QString>> QueuedPicker::pickFile(QWidget*, Kind) {
    ++calls;
    if (queue.isEmpty() || queue.first().isEmpty()) {
        if (!queue.isEmpty())
            queue.removeFirst();
        co_return std::nullopt;
    }
    co_return queue.takeFirst().first();
}

QCoro::Task<std::optional<QString>> QueuedPicker::pickFileWithExtensions(QWidget* parent, QString,
                                                                         QStringList extensions) {
    // Only remembered for tests to look at; the queued file is not checked against the extensions.
    // The call is counted once, inside pickFile.
    offeredExtensions = extensions;
    return pickFile(parent, Kind::Any);
}

QCoro::Task<QStringList> QueuedPicker::pickFiles(QWidget*, Kind) {
    ++calls;
    if (queue.isEmpty())
        co_return QStringList{};
    // Hands over the whole entry, unlike pickFile, and an empty entry comes back as an empty list.
    co_return queue.takeFirst();
}

PageServer::PageServer() {
    // No port is given, so the system picks a free one. That is why url() reads it from the
    // server.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString PageServer::url(const QString& path) const {
    // The slash is added here, so callers pass the bare page name under which the page was
    // registered.
    return u"http://127.0.0.1:%1/%2"_s.arg(m_server.serverPort()).arg(path);
}

void PageServer::answer(QTcpSocket* socket) {
    // A request can arrive in pieces. peek leaves the bytes in the buffer, so the next readyRead
    // sees the request from its start until the blank line has come.
    const QByteArray request = socket->peek(8192);
    if (!request.contains("\r\n\r\n"))
        return;
    socket->readAll();
    // "GET /slow HTTP/1.1" splits into three parts; the second without its slash gives "slow", the
    // key for pages and hits.
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = line.size() > 1 ? QString::fromUtf8(line.at(1).mid(1)) : QString();
    // Counted before the delay and for unknown pages too, so a test can tell that a slow page has
    // been asked for before it answers.
    m_hits[path] += 1;
    Page page = m_pages.value(path, Page{"not found", 0, 404, {}});
    // The client may hang up during the delay and the socket then deletes itself; the guard turns
    // null and the answer is dropped.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(page.delayMs, this, [guard, page] {
        if (!guard)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(page.status) + " X\r\n";
        head += "Content-Type: text/html; charset=utf-8\r\n";
        if (!page.location.isEmpty())
            head += "Location: " + page.location + "\r\n";
        head += "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        guard->write(head + page.body);
        // Closes only after the pending bytes have been written.
        guard->disconnectFromHost();
    });
}

// Members are destroyed from the bottom up, so uploads goes before the store and media it refers
// to, and the folder is removed last.
struct ComposerRig::Owned {
    QTemporaryDir dir;
    std::unique_ptr<halvio::test::TestPosts> posts;
    std::unique_ptr<MediaApi> media;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<UploadManagerService> uploads;
    std::unique_ptr<QueuedPicker> picker;
    std::unique_ptr<LinkDetailsReader> reader;
};

ComposerRig::ComposerRig(supabase::SupabaseClient& client, const QString& userId)
    : m_owned(std::make_unique<Owned>()) {
    m_owned->posts = std::make_unique<halvio::test::TestPosts>(client);
    m_owned->media = std::make_unique<MediaApi>(client);
    m_owned->store = std::make_unique<PreferenceStore>(m_owned->dir.filePath(u"prefs.json"_s));
    m_owned->uploads = std::make_unique<UploadManagerService>(*m_owned->media, *m_owned->store,
                                                              Connectivity::instance());
    m_owned->picker = std::make_unique<QueuedPicker>();
    LinkDetailsReader::Options readerOptions;
    readerOptions.allowPrivateHosts = true;
    // Longer than the 1500 ms delay used by the late link test, so that answer does arrive.
    readerOptions.timeoutMs = 5000;
    m_owned->reader = std::make_unique<LinkDetailsReader>(readerOptions);
    picker = m_owned->picker.get();
    services.posts = &m_owned->posts->create;
    services.reads = &m_owned->posts->reads;
    services.media = m_owned->media.get();
    services.uploads = m_owned->uploads.get();
    services.picker = picker;
    services.linkReader = m_owned->reader.get();
    // The box is not owned by the rig: it is opened by name, and rigs in one process share it.
    services.box = &Box::open(u"cache"_s);
    // The id is copied into the lambda, which outlives the constructor's argument.
    services.userId = [userId] { return userId; };
}

// Defined here because unique_ptr needs the full definition of Owned to delete it.
ComposerRig::~ComposerRig() = default;

QString ComposerRig::picture(const QString& name, QColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = m_owned->dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

// The path is returned even if the file could not be written. A name used twice replaces the
// earlier file.
QString ComposerRig::file(const QString& name, const QByteArray& bytes) {
    const QString path = m_owned->dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// The plain title is always present, while an empty argument leaves its tag out. Escaping also
// covers quotes, which would otherwise end the content attribute early.
QByteArray linkPage(const QString& title, const QString& description, const QString& image) {
    QString html = u"<!doctype html><html><head><title>fallback title</title>"_s;
    if (!title.isEmpty())
        html += u"<meta property=\"og:title\" content=\"%1\">"_s.arg(title.toHtmlEscaped());
    if (!description.isEmpty())
        html += u"<meta name=\"description\" content=\"%1\">"_s.arg(description.toHtmlEscaped());
    if (!image.isEmpty())
        html += u"<meta property=\"og:image\" content=\"%1\">"_s.arg(image.toHtmlEscaped());
    html += u"</head><body><p>page</p></body></html>"_s;
    return html.toUtf8();
}

// Searches only the page that this one call returns. No value means either that the fetch failed
// or that the post is not in it.
std::optional<Post> feedPostFor(SignedInClient& reader, const QString& id) {
    halvio::test::TestPosts api(reader.client());
    auto page = await(api.pages.fetchPostsPaginated());
    if (!page.ok())
        return std::nullopt;
    for (const Post& p : *page.value)
        if (p.id == id)
            return p;
    return std::nullopt;
}

// Two widths and two themes make four rows, named for example "500 light" and "1280 dark".
void addScreenshotRows() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (const int width : {500, 1280})
        for (const bool dark : {false, true})
            QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
}

// Needs a running QApplication, and the change reaches all of its windows.
void applyTestTheme(bool dark) {
    AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                : AppTheme::getLightTheme(u"default"_s));
}

} // namespace halvio::test
