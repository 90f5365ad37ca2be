#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace halvio::media {

class VideoPlayer;

// Paints a VideoPlayer's latest frame fitted inside the widget (black bars around it), or
// covering it (the overflow cropped).
class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);

    void setPlayer(VideoPlayer* player);
    void setCover(bool cover);
    // Shown while the player has no frame (a released decoder, before the first frame).
    void setPoster(const QImage& poster);
    bool isCover() const { return m_cover; }
    VideoPlayer* player() const { return m_player; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<VideoPlayer> m_player;
    QMetaObject::Connection m_connection;
    bool m_cover = false;
    QImage m_poster;
};

} // namespace halvio::media
