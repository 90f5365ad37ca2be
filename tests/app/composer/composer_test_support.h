#pragma once

#include "app/composer/composer_services.h"
#include "app/posts/post.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/media_picker.h"

#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace halvio::supabase {
class SupabaseClient;
}

namespace halvio::test {

// A picker that hands back what the test queued, without a dialog.
class QueuedPicker : public media::MediaPicker {
    Q_OBJECT
public:
    using media::MediaPicker::MediaPicker;
    QList<QStringList> queue;
    int calls = 0;
    QStringList offeredExtensions; // of the last filtered pick

    QCoro::Task<std::optional<QString>> pickFile(QWidget* parent, Kind kind) override;
    QCoro::Task<std::optional<QString>> pickFileWithExtensions(QWidget* parent, QString label,
                                                               QStringList extensions) override;
    QCoro::Task<QStringList> pickFiles(QWidget* parent, Kind kind) override;
};

// A recorder without a microphone: `start` writes `content` (the start of an m4a file) to the
// asked path at once; `tells` is whether its stop says where the clip is.
class ClipRecorder : public media::AudioRecorder {
public:
    static QByteArray m4aBytes();

    QByteArray content = m4aBytes();
    bool device = true;
    bool tells = true;
    bool recording = false;
    QString path;

    bool hasDevice() const override { return device; }
    void start(const QString& to) override;
    QCoro::Task<QString> stop() override;
    void cancel() override { recording = false; }
    bool isRecording() const override { return recording; }
    qint64 durationMs() const override { return 0; }
};

// A loopback web server for link pages: each path answers its body after an optional delay,
// with its status and headers; anything else is 404.
class PageServer : public QObject {
    Q_OBJECT
public:
    struct Page {
        QByteArray body;
        int delayMs = 0;
        int status = 200;
        QByteArray location; // for redirects
    };

    PageServer();
    QString url(const QString& path) const;
    void serve(const QString& path, const QByteArray& body, int delayMs = 0) {
        m_pages.insert(path, Page{body, delayMs, 200, {}});
    }
    void redirect(const QString& path, const QString& target) {
        m_pages.insert(path, Page{{}, 0, 302, target.toUtf8()});
    }
    int hits(const QString& path) const { return m_hits.value(path); }

private:
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QString, Page> m_pages;
    QHash<QString, int> m_hits;
};

// The composer's services for one signed-in client: its own APIs, upload manager, picker,
// link reader (local pages allowed) and box.
class ComposerRig {
public:
    ComposerRig(supabase::SupabaseClient& client, const QString& userId);
    ~ComposerRig();

    ComposerServices services;
    QueuedPicker* picker;

    // A PNG of the size and colour in the rig's folder.
    QString picture(const QString& name, QColor color, QSize size = {64, 48});
    QString file(const QString& name, const QByteArray& bytes);

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
};

class SignedInClient;

// The post as another reader's feed gives it; none when it is not there.
std::optional<Post> feedPostFor(SignedInClient& reader, const QString& id);

// The rows of a screenshot table: widths 500 and 1280, light and dark ("width", "dark").
void addScreenshotRows();
// The light or dark default theme for the whole application.
void applyTestTheme(bool dark);

// "<html><head>…meta…</head><body>…</body></html>" for a page with these details.
QByteArray linkPage(const QString& title, const QString& description, const QString& image);

} // namespace halvio::test
