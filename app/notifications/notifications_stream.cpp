/*
 * Turns row snapshots of the signed-in user into shaped notification lists. The constructor opens
 * the row stream; each snapshot goes through deliver() into the m_turns queue, where shapeOne()
 * has the API shape it, stores it in m_latest and emits listChanged(). Errors of the stream or of
 * shaping come out as failed().
 */
#include "app/notifications/notifications_stream.h"

#include "app/core/error_utils.h"
#include "app/notifications/notifications_api.h"
#include "app/notifications/notifications_logging.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/spawn.h"

#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace halvio {

NotificationsStream::NotificationsStream(NotificationsApi& api, QObject* parent)
    : QObject(parent)
    , m_api(api) {
    const auto me = api.signedInUserId();
    if (!me) {
        qCDebug(lcNotifications) << "WARN: notificationsStream called while no authenticated "
                                    "user is present. Returning empty stream.";
        // Deferred because nobody can connect to the signal before the constructor returns.
        QTimer::singleShot(0, this, [this] {
            m_delivered = true;
            Q_EMIT listChanged({});
        });
        return;
    }
    m_me = *me;
    // Opened on 31 March at 10:00 UTC, a 30-day window starts on 1 March at 10:00.
    m_windowStart = QDateTime::currentDateTimeUtc().addDays(-NotificationFeed::kWindowDays);
    QPointer self{this};
    api.openRowStream(
        this, m_me,
        [self](const QJsonArray& rows) {
            if (self)
                spawn(self->deliver(rows), u"notifications list"_s);
        },
        [self](const QString& reason) {
            if (self)
                Q_EMIT self->failed(reason);
        });
}

QCoro::Task<> NotificationsStream::deliver(QJsonArray rows) {
    // The step carries its own snapshot, as it may wait behind earlier ones.
    auto step = [this, rows] { return shapeOne(rows); };
    co_await m_turns.run(std::move(step));
}

QCoro::Task<> NotificationsStream::shapeOne(QJsonArray rows) {
    QPointer self{this};
    NotificationFeed::Shaping shaping;
    shaping.me = m_me;
    shaping.windowStart = m_windowStart;
    shaping.live = true;
    QList<AppNotification> list;
    try {
        list = co_await m_api.shapeRows(rows, shaping);
    } catch (const std::exception& e) {
        // m_latest keeps the previous list.
        if (self)
            Q_EMIT failed(ErrorUtils::errorText(e));
        co_return;
    }
    if (!self)
        co_return;
    m_delivered = true;
    m_latest = list;
    Q_EMIT listChanged(list);
}

} // namespace halvio
