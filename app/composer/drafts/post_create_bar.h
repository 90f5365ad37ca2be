#pragma once

#include <QFrame>
#include <QString>

#include <functional>

namespace halvio {

class MediaApi;
class NetworkImage;
class PostCreateApi;
class QuickCameraFab;
namespace media {
class CameraCapture;
}

// The bar at the top of a feed: the user's avatar, the prompt "ما جديدك اليوم؟" that opens the
// host's composer, and a camera button that takes a photo or records a video and publishes it
// at once as a post (a signed-in user only).
class PostCreateBar : public QFrame {
    Q_OBJECT
public:
    struct Services {
        MediaApi* media = nullptr;
        PostCreateApi* posts = nullptr;
        // Null: the machine's camera.
        media::CameraCapture* camera = nullptr;
        // The "avatar_url" entry of the signed-in user's profile metadata; empty when none.
        std::function<QString()> metadataAvatar;
    };

    PostCreateBar(QString avatarUrl, std::function<void()> onTap, Services services,
                  QWidget* parent = nullptr);

    // The address the avatar shows; empty: the person icon.
    QString shownAvatar() const { return m_shownAvatar; }
    QuickCameraFab* cameraButton() const { return m_camera; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
    QString m_shownAvatar;
    QuickCameraFab* m_camera = nullptr;
};

} // namespace halvio
