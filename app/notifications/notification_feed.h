#pragma once

#include "app/notifications/app_notification.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// How notification rows become list items: the window, the user's own actions, folding one
// kind on one target into one item, and the senders' names and badges. Pure: the profiles are
// read by the caller (NotificationsApi) and handed in.
class NotificationFeed {
public:
    // The kinds the tab lists.
    static const QStringList& shownTypes();
    // The kinds the unread badge counts: the listed ones a user acts on.
    static const QStringList& countedTypes();
    // How far back the live list and the badge reach.
    static constexpr qint64 kWindowDays = 30;

    // `data` as a map: a map, or JSON text of one; anything else gives none.
    static std::optional<QJsonObject> _parseNotificationData(const QJsonValue& value);

    struct Shaping {
        QString me;                           // the signed-in user
        std::optional<QDateTime> windowStart; // the live list's lower bound; none for a page
        bool live = false; // the live list: own rows left out, one item per id, new senders
        QDateTime now = QDateTime::currentDateTimeUtc();
    };
    // The rows that take part (window and own actions applied), newest first. A row without
    // a type or a readable time is left out with a debug line.
    static QList<QJsonObject> usableRows(const QJsonArray& rows, const Shaping& shaping);
    // The distinct senders of `rows`.
    static QStringList senderIds(const QList<QJsonObject>& rows);
    // Items of `rows` (from usableRows), newest first; `profiles` by user id.
    static QList<AppNotification> shape(const QList<QJsonObject>& rows,
                                        const QHash<QString, QJsonObject>& profiles,
                                        const Shaping& shaping);
    // The display name a profile gives: the first of full_name, name, username it holds,
    // trimmed; "مستخدم" without one.
    static QString senderName(const std::optional<QJsonObject>& profile);
};

} // namespace halvio
