/*
 * Feeds one callback from two sources, a read through the service and the realtime rows, each
 * handing over a whole list oldest first. Both take their tickets from one shared Generation, so a
 * read overtaken by newer rows is dropped. Call listen() before reload(), which has no callback to
 * deliver to until then.
 */
#include "app/groups/group_messages_stream.h"

#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/groups/group_service.h"
#include "app/groups/groups_logging.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

GroupMessagesStream::GroupMessagesStream(GroupService& service, QString groupId, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_groupId(std::move(groupId)) {}

void GroupMessagesStream::listen(ListCallback onList) {
    m_onList = std::move(onList);
    // Newest first, so that the limit cuts off the oldest rows; applyRows turns the list round
    // again.
    const supabase::OrderOptions newest{.ascending = false};
    m_service.client()
        .from(u"group_messages"_s)
        .stream({u"id"_s})
        .eq(u"group_id"_s, m_groupId)
        .order(u"created_at"_s, newest)
        .limit(GroupService::kLiveMessages)
        .listen(this, [this](const QJsonArray& rows) { applyRows(rows); });
    reload();
}

void GroupMessagesStream::reload() {
    spawn(read(), u"group messages"_s);
}

void GroupMessagesStream::applyRows(const QJsonArray& rows) {
    // The rows are the newest word: a read still on its way may not show after them.
    (void)m_generation.next().show();
    QList<ChatGroupMessage> list = listFromRows<ChatGroupMessage>(rows);
    std::reverse(list.begin(), list.end());
    if (m_onList)
        m_onList(list);
}

QCoro::Task<> GroupMessagesStream::read() {
    // The stream can be destroyed while the read is awaited, so no member may be touched
    // afterwards without testing this pointer.
    QPointer self{this};
    // Taken before the request goes out, so rows arriving during the wait outrank its answer.
    const Generation::Ticket ticket = m_generation.next();
    try {
        const QList<ChatGroupMessage> list = co_await m_service.fetchMessages(m_groupId);
        if (!self || !ticket.show())
            co_return;
        if (m_onList)
            m_onList(list);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcGroups) << "group messages not read:" << ErrorUtils::errorText(e);
    }
}

} // namespace halvio
