#pragma once

#include "app/studio/activity_log_entry.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The signed-in user's own activity log: the one writer every area's follow-ups are handed,
// the paged read and the delete of one's own entry.
class ActivityLogApi {
public:
    static constexpr int kPageSize = 50;

    explicit ActivityLogApi(supabase::SupabaseClient& client);

    std::optional<QString> currentUserId() const;

    // Records one entry; never fails (a failure goes to the debug log only). The snippet of the
    // extra data is cut as the log keeps it.
    QCoro::Task<> logUserActivity(QString targetId, QString targetType, QString type,
                                  QJsonObject extraData);
    // Newest first, at most 50, older than `before` when given, of one target type when given.
    // Throws on a backend failure or an unreadable row.
    QCoro::Task<QList<ActivityLogEntry>> fetchMyActivityLogs(std::optional<QString> targetType,
                                                             std::optional<QDateTime> before);
    // Deletes the caller's own entry; throws on failure.
    QCoro::Task<> deleteMyActivityLog(QString entryId);

private:
    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
