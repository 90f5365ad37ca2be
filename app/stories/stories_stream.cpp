/*
 * Turns realtime row sets into story lists complete with profiles. start() opens the stream, and
 * each row set begins its own map() run, which awaits the profile read, stores the list and emits
 * it. Runs can overlap, so a generation ticket lets only the newest one publish.
 */
#include "app/stories/stories_stream.h"

#include "app/core/error_utils.h"
#include "app/stories/stories_api.h"
#include "app/stories/stories_logging.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace halvio {

StoriesStream::StoriesStream(StoriesApi& api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

void StoriesStream::start() {
    // The cut-off in UTC: the backend compares it with its own times.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const supabase::OrderOptions newest{.ascending = false};
    m_stream = m_api.client()
                   .from(u"stories"_s)
                   .stream({u"id"_s})
                   .gt(u"expires_at"_s, now)
                   .order(u"created_at"_s, newest)
                   .listen(
                       this, [this](const QJsonArray& rows) { spawn(map(rows), u"stories"_s); },
                       [this](const supabase::BackendError& e) {
                           qCDebug(lcStories) << "stories stream error:" << e.what();
                           Q_EMIT failed(e.message);
                       });
}

QCoro::Task<> StoriesStream::map(QJsonArray rows) {
    QPointer self{this};
    // Taken before the await: if set B arrives while A's profiles still load, A's ticket is no
    // longer current and A ends silently, even if its read failed.
    const Generation::Ticket ticket = m_generation.next();
    try {
        // Counts reads begun, so failed and overtaken ones are included.
        ++m_reads;
        QList<Story> stories = co_await m_api.withProfiles(rows);
        // The object may have been destroyed during the await, so self is tested before members
        // are touched.
        if (!self || !ticket.isCurrent())
            co_return;
        // State is set before the signal, so slots calling stories() or hasList() see the new
        // list.
        m_stories = std::move(stories);
        m_hasList = true;
        ++m_deliveries;
        Q_EMIT delivered(m_stories);
    } catch (const std::exception& e) {
        if (!self || !ticket.isCurrent())
            co_return;
        qCDebug(lcStories) << "stories delivery failed:" << ErrorUtils::errorText(e);
        Q_EMIT failed(ErrorUtils::errorText(e));
    }
}

} // namespace halvio
