/*
 * Writes, reads and deletes rows of the activity_logs table on behalf of the signed-in user. Each
 * of the three operations first resolves the user's id and ends quietly when there is none, and
 * the read and the delete are narrowed to that id as well. An exception from the insert ends in
 * the debug log, while the other two let theirs reach the caller.
 */
#include "app/studio/activity_log_api.h"

#include "app/core/api_calls.h"
#include "app/core/text_snippet.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

Q_LOGGING_CATEGORY(lcActivityLog, "halvio.studio.activity")

const QString kTable = u"activity_logs"_s;

} // namespace

ActivityLogApi::ActivityLogApi(supabase::SupabaseClient& client)
    : m_client(client)
    , m_requests(client) {}

std::optional<QString> ActivityLogApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

QCoro::Task<> ActivityLogApi::logUserActivity(QString targetId, QString targetType, QString type,
                                              QJsonObject extraData) {
    const std::optional<QString> me = currentUserId();
    if (!me)
        co_return;
    QJsonObject row{{u"user_id"_s, *me}, {u"type"_s, type}, {u"target_type"_s, targetType}};
    // A blank target leaves the column out of the row instead of storing an empty string, and " 42
    // " is stored as "42".
    if (!targetId.trimmed().isEmpty())
        row.insert(u"target_id"_s, targetId.trimmed());
    if (extraData.value(u"snippet"_s).isString())
        extraData.insert(u"snippet"_s, TextSnippet::of(extraData.value(u"snippet"_s).toString()));
    if (!extraData.isEmpty())
        row.insert(u"extra_data"_s, extraData);
    try {
        auto insert = m_requests->from(kTable).insert(row);
        co_await insert;
    } catch (const std::exception& e) {
        qCDebug(lcActivityLog).noquote()
            << u"activity_logs_insert_failed: "_s + ErrorUtils::errorText(e);
    }
}

QCoro::Task<QList<ActivityLogEntry>>
ActivityLogApi::fetchMyActivityLogs(std::optional<QString> targetType,
                                    std::optional<QDateTime> before) {
    const std::optional<QString> me = currentUserId();
    if (!me)
        co_return QList<ActivityLogEntry>{};
    auto query = m_requests->from(kTable)
                     .select(u"id,user_id,type,target_id,target_type,extra_data,created_at"_s)
                     .eq(u"user_id"_s, *me);
    // The bound is strict, so passing the time of the last entry held does not bring that entry
    // back. Converting to UTC first makes the text end in Z; a local time would be written without
    // any offset.
    if (before)
        query.lt(u"created_at"_s, before->toUTC().toString(Qt::ISODateWithMs));
    if (targetType && !targetType->trimmed().isEmpty())
        query.eq(u"target_type"_s, targetType->trimmed());
    query.order(u"created_at"_s, {.ascending = false}).limit(kPageSize);
    const auto answer = co_await query;
    // An answer of another shape must not pass for an empty list, which callers take as the end of
    // the log.
    if (!answer.data.isArray())
        throw std::invalid_argument("activity log: not a list of rows");
    QList<ActivityLogEntry> out;
    // One row with an unreadable date makes fromMap throw, which fails the whole page.
    for (const QJsonValue& row : answer.data.toArray())
        out.append(ActivityLogEntry::fromMap(row.toObject()));
    co_return out;
}

QCoro::Task<> ActivityLogApi::deleteMyActivityLog(QString entryId) {
    const std::optional<QString> me = currentUserId();
    if (!me)
        co_return;
    // Matching on the user as well as the id means that another user's entry id selects no row.
    auto remove = m_requests->from(kTable).remove().eq(u"id"_s, entryId).eq(u"user_id"_s, *me);
    co_await remove;
}

} // namespace halvio
