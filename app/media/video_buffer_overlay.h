#pragma once

#include "platform/ui/notifier.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class QTimer;

namespace halvio {

namespace media {
class VideoPlayer;
}

// A dark rounded box with a spinner over a video while it buffers or the device is offline (a
// crossed-out Wi-Fi mark then). It never takes a touch.
class VideoBufferOverlay : public QWidget {
    Q_OBJECT
public:
    // `offline` may be null (never offline).
    VideoBufferOverlay(media::VideoPlayer* videoController, int size, Notifier<bool>* offline,
                       QWidget* parent = nullptr);

    void setController(media::VideoPlayer* videoController);
    bool shown() const { return m_visible; }
    bool showsOffline() const;
    qreal opacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _update();

    QPointer<media::VideoPlayer> m_controller;
    QMetaObject::Connection m_connection;
    int m_size;
    Notifier<bool>* m_offline;
    bool m_visible = false;
    qreal m_opacity = 0;
    QVariantAnimation* m_fade;
    QTimer* m_spin;
    int m_angle = 0;
};

} // namespace halvio
