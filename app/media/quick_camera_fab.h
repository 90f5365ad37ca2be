#pragma once

#include <QCoro/QCoroTask>
#include <QToolButton>
#include <memory>

namespace halvio {

class MediaApi;
class PostCreateApi;

namespace media {
class CameraCapture;
}

// A small dark red button that takes a photo or records a video with the camera and publishes
// it as an image or video post with no text. A tap offers the two in a bottom sheet.
class QuickCameraFab : public QToolButton {
    Q_OBJECT
public:
    struct Options {
        // Null: the machine's camera.
        media::CameraCapture* camera = nullptr;
    };

    QuickCameraFab(MediaApi& media, PostCreateApi& posts, QWidget* parent = nullptr);
    QuickCameraFab(MediaApi& media, PostCreateApi& posts, Options options,
                   QWidget* parent = nullptr);
    ~QuickCameraFab() override;

    void _openCameraChoice();
    QCoro::Task<> _takePhoto();
    QCoro::Task<> _recordVideo();

    // "camera/" + user + "/" + ms + the file's extension in lower case ("" without one).
    static QString storagePath(const QString& userId, qint64 ms, const QString& filePath);
    // Read from the bytes: "image/png" for a PNG, "image/jpeg" for anything else.
    static QString photoContentType(const QByteArray& bytes);
    // The video type the bytes show, else "video/mp4".
    static QString videoContentType(const QByteArray& bytes);

Q_SIGNALS:
    void posted(const QString& mediaUrl);

private:
    QCoro::Task<> capture(bool video);

    MediaApi& m_media;
    PostCreateApi& m_posts;
    std::unique_ptr<media::CameraCapture> m_ownCamera;
    media::CameraCapture* m_camera;
};

} // namespace halvio
