#pragma once

#include "app/notifications/app_notification.h"

#include <QWidget>

class QLabel;

namespace halvio {

// One row of the notifications tab: a card tinted while unread, the sender's avatar with the
// kind's badge, the title with the sender's name, and how long ago. A click taps it; a drag
// against the reading direction past a third of its width toggles its read state.
class NotificationRow : public QWidget {
    Q_OBJECT
public:
    NotificationRow(const AppNotification& notification, QWidget* parent = nullptr);

    const AppNotification& notification() const { return m_notification; }
    QString titleText() const;
    // The drag as if done by hand: its end toggles the read state.
    void swipe();

Q_SIGNALS:
    void tapped(const halvio::AppNotification& notification);
    void swiped(const halvio::AppNotification& notification);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCard();

    AppNotification m_notification;
    QWidget* m_card;
    QLabel* m_title;
    QLabel* m_time;
    int m_dragStart = -1;
    int m_offset = 0;
};

} // namespace halvio
