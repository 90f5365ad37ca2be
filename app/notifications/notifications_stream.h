#pragma once

#include "app/notifications/app_notification.h"
#include "app/notifications/notification_feed.h"
#include "platform/async/serial_queue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>

namespace halvio {

class NotificationsApi;

// The signed-in user's notifications of the last 30 days as a live list: after the first read
// and after every change the whole list, shaped into items. Deliveries are shaped one after
// the other, so a list is never overtaken by an earlier one. The window is fixed when the
// stream opens. Ends with its parent.
class NotificationsStream : public QObject {
    Q_OBJECT
public:
    // Signed out: one empty list, on the next turn of the event loop.
    NotificationsStream(NotificationsApi& api, QObject* parent);

    bool hasDelivered() const { return m_delivered; }
    const QList<AppNotification>& latest() const { return m_latest; }

Q_SIGNALS:
    void listChanged(const QList<AppNotification>& list);
    void failed(const QString& reason);

private:
    QCoro::Task<> deliver(QJsonArray rows);
    QCoro::Task<> shapeOne(QJsonArray rows);

    NotificationsApi& m_api;
    QString m_me;
    QDateTime m_windowStart;
    SerialQueue m_turns;
    bool m_delivered = false;
    QList<AppNotification> m_latest;
};

} // namespace halvio
