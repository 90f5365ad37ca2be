#pragma once

#include "app/notifications/app_notification.h"

#include <QWidget>

namespace halvio {

class NetworkImage;

// A sender's round picture (a person icon without one) with a small coloured badge of the
// notification's kind over its lower edge.
class NotificationAvatar : public QWidget {
    Q_OBJECT
public:
    NotificationAvatar(const AppNotification& notification, int radius, QWidget* parent = nullptr);

    QString badgeIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    QString m_icon;
    QColor m_colour;
    bool m_hasPicture;
    NetworkImage* m_picture = nullptr;
    QWidget* m_badge = nullptr;
};

} // namespace halvio
