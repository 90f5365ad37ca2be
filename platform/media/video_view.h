#pragma once

#include <QPointer>
#include <QWidget>

namespace halvio::media {

class VideoPlayer;

// Paints a VideoPlayer's latest frame fitted inside the widget (black bars around it).
class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);

    void setPlayer(VideoPlayer* player);
    VideoPlayer* player() const { return m_player; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<VideoPlayer> m_player;
    QMetaObject::Connection m_connection;
};

} // namespace halvio::media
