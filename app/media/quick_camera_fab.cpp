/*
 * Lets the user take a photo or record a video and publishes the result as a post without text. A
 * click opens a sheet with two rows; the chosen row closes it and runs capture(), which handles
 * both kinds in one sequence: check the session, wait for the camera, read the file, upload it,
 * create the post. Each wait may outlast the button, so capture() takes what it needs into locals
 * first and touches the button afterwards only through a guarded pointer. A failure after the
 * upload also removes the stored file.
 */
#include "app/media/quick_camera_fab.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/media/media_api.h"
#include "app/posts/post_create_api.h"
#include "platform/media/device_camera_capture.h"
#include "platform/media/temp_files.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

namespace halvio {

namespace {
// Uploads need a session: a capture is never stored under a made-up owner.
std::optional<QString> quickCameraUserId(MediaApi& media) {
    const auto user = media.client().auth().currentUser();
    // An empty id counts as signed out; it would otherwise give a path such as
    // "camera//1700000000000.jpg" with no owner in it.
    if (!user || user->id.isEmpty())
        return std::nullopt;
    return user->id;
}

// Only a capture in our own temporary folder is removed: a picked file stays where it was.
void forgetQuickCapture(const QString& path) {
    if (media::TempFiles::instance().holds(path))
        media::TempFiles::instance().remove(path);
}

// The videos the quick button records stop at five minutes.
constexpr int kQuickVideoSeconds = 300;
} // namespace

QuickCameraFab::QuickCameraFab(MediaApi& media, PostCreateApi& posts, QWidget* parent)
    : QuickCameraFab(media, posts, Options{}, parent) {}

QuickCameraFab::QuickCameraFab(MediaApi& media, PostCreateApi& posts, Options options,
                               QWidget* parent)
    : QToolButton(parent)
    , m_media(media)
    , m_posts(posts)
    , m_camera(options.camera) {
    setObjectName(QStringLiteral("quick_camera_fab"));
    // A camera passed in stays the caller's and has to remain valid while the button can use it;
    // without one, m_ownCamera holds the device camera.
    if (!m_camera) {
        m_ownCamera = std::make_unique<media::DeviceCameraCapture>();
        m_camera = m_ownCamera.get();
    }
    setFixedSize(40, 40);
    setIconSize({20, 20});
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; "
                                 "border-radius: 20px; }")
                      .arg(AppTheme::css(this, QStringLiteral("cameraRed"))));
    setIcon(Icons::icon(QStringLiteral("photo_camera"), Qt::white, 20));
    connect(this, &QToolButton::clicked, this, &QuickCameraFab::_openCameraChoice);
}

QuickCameraFab::~QuickCameraFab() = default;

// Only the extension of the file's name is kept, in lower case: user "u1", ms 1700000000000 and
// "/tmp/IMG 1.JPG" give "camera/u1/1700000000000.jpg". A name without an extension adds no dot
// either.
QString QuickCameraFab::storagePath(const QString& userId, qint64 ms, const QString& filePath) {
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    return QStringLiteral("camera/") + userId + u'/' + QString::number(ms) +
           (suffix.isEmpty() ? QString() : u'.' + suffix);
}

// Only two answers are possible: bytes recognised as PNG keep image/png, and everything else,
// unrecognised data included, is labelled image/jpeg.
QString QuickCameraFab::photoContentType(const QByteArray& bytes) {
    const QString type = QMimeDatabase().mimeTypeForData(bytes).name();
    return type == QLatin1String("image/png") ? type : QStringLiteral("image/jpeg");
}

// A recognised video type such as video/webm is kept. Data detected as something else, for example
// application/octet-stream, falls back to video/mp4.
QString QuickCameraFab::videoContentType(const QByteArray& bytes) {
    const QString type = QMimeDatabase().mimeTypeForData(bytes).name();
    return type.startsWith(QLatin1String("video/")) ? type : QStringLiteral("video/mp4");
}

void QuickCameraFab::_openCameraChoice() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("quick_camera_choice"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 16);
    column->setSpacing(0);
    struct Row {
        QString name, icon, text;
        bool video;
    };
    const QList<Row> rows{
        {QStringLiteral("quick_camera_photo"), QStringLiteral("photo_camera"),
         QStringLiteral("التقاط صورة"), false},
        {QStringLiteral("quick_camera_video"), QStringLiteral("videocam"),
         QStringLiteral("تسجيل فيديو"), true},
    };
    QPointer self{this};
    for (const Row& row : rows) {
        auto* button = new QPushButton(Icons::icon(row.icon, content->palette().text().color(), 24),
                                       row.text, content);
        button->setObjectName(row.name);
        button->setFlat(true);
        button->setIconSize({24, 24});
        button->setMinimumHeight(48);
        button->setStyleSheet(QStringLiteral("text-align: right; padding: 0 12px;"));
        // The row's flag is copied because rows is gone by the time of the click, and the button
        // is held weakly because the sheet may still be open after it is destroyed.
        connect(button, &QPushButton::clicked, content, [content, self, video = row.video] {
            closeSheet(content);
            if (self)
                spawn(video ? self->_recordVideo() : self->_takePhoto(),
                      QStringLiteral("quick camera"));
        });
        column->addWidget(button);
    }
    showBottomSheet(this, content);
}

// Not a coroutine itself: it hands on the task that capture() returns, as does _recordVideo().
QCoro::Task<> QuickCameraFab::_takePhoto() {
    return capture(false);
}

QCoro::Task<> QuickCameraFab::_recordVideo() {
    return capture(true);
}

QCoro::Task<> QuickCameraFab::capture(bool video) {
    QPointer self{this};
    MediaApi& media = m_media;
    PostCreateApi& posts = m_posts;
    QPointer<QWidget> host = window();
    const QString failed = video ? QStringLiteral("فشل في تسجيل/نشر الفيديو")
                                 : QStringLiteral("فشل في التقاط/نشر الصورة");
    QString path;
    QString uploaded;
    // Checked before the camera opens, so a signed-out user is told at once instead of after
    // recording. The id is read once, so the file goes under the user who started the capture even
    // if the session changes during the wait.
    const std::optional<QString> owner = quickCameraUserId(media);
    if (!owner) {
        if (host)
            showSnackBar(host, failed);
        co_return;
    }
    try {
        // No conditional and no temporary spans a co_await here: GCC 12 miscompiles both.
        QWidget* parentWindow = window();
        std::optional<QString> picked;
        if (video)
            picked = co_await m_camera->recordVideo(parentWindow, kQuickVideoSeconds);
        else
            picked = co_await m_camera->takePhoto(parentWindow);
        // An empty result is the user backing out and ends without a message. If the button is
        // gone by now nothing is uploaded; past this point the upload and the post go on without
        // it.
        if (!picked || !self)
            co_return; // cancelled
        path = *picked;
        // The whole file stays in memory until the try block ends, which for a five-minute video
        // can be a lot. The same bytes serve the type detection and the upload.
        const QByteArray bytes = media.readLocalFile(path);
        const QString storage = storagePath(*owner, QDateTime::currentMSecsSinceEpoch(), path);
        if (host)
            showSnackBar(host, video ? QStringLiteral("جاري رفع الفيديو...")
                                     : QStringLiteral("جاري رفع الصورة..."));
        // The type comes from the bytes, never from the file's name.
        const QString contentType = video ? videoContentType(bytes) : photoContentType(bytes);
        const QString url = co_await media.uploadMediaWithContentType(bytes, storage, contentType);
        // Marks a stored file that has no post yet. It is cleared once createPost() succeeds, so
        // it is still set after the try block only when creating the post threw, and that triggers
        // the removal at the end.
        uploaded = storage;
        const QString noText;
        const PostType type = video ? PostType::Video : PostType::Image;
        co_await posts.createPost(noText, type, url);
        uploaded.clear();
        // The local capture is dropped only after the post exists; the catch block does the same
        // on failure, so neither outcome leaves it in the temporary folder.
        forgetQuickCapture(path);
        if (host)
            showSnackBar(host, video ? QStringLiteral("تم نشر الفيديو")
                                     : QStringLiteral("تم نشر الصورة"));
        // The signal is the only step here that needs the button; the messages depend on the
        // window, which may outlive it.
        if (self)
            Q_EMIT self->posted(url);
    } catch (const std::exception& error) {
        forgetQuickCapture(path);
        if (host)
            showSnackBar(host, ErrorUtils::userFriendlyMessage(error, failed));
    }
    // A file whose post could not be made is not left in storage.
    if (!uploaded.isEmpty())
        spawn(media.removeMedia({uploaded}), QStringLiteral("remove orphaned capture"));
}

} // namespace halvio
