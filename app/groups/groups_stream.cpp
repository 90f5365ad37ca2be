#include "app/groups/groups_stream.h"

#include "app/core/error_utils.h"
#include "app/groups/group_service.h"
#include "app/groups/groups_logging.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/realtime_table_stream.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// A group's row and its owner's membership change together: one read for both.
constexpr int kGroupsBurstMs = 40;
constexpr qsizetype kFilterValuesMax = 100;
} // namespace

GroupsStream::GroupsStream(GroupService& service, QString userId, QObject* parent)
    : QObject(parent)
    , m_service(service)
    , m_userId(std::move(userId)) {
    m_burst.setSingleShot(true);
    m_burst.setInterval(kGroupsBurstMs);
    connect(&m_burst, &QTimer::timeout, this, [this] { spawn(read(), u"groups"_s); });
}

void GroupsStream::listen(ListCallback onList) {
    m_onList = std::move(onList);
    m_burst.start();
    // The stream's own list is not used: it only says that something changed. The backend
    // sends each subscriber only rows it may read.
    m_service.client()
        .from(u"group_members"_s)
        .stream({u"id"_s})
        .eq(u"user_id"_s, m_userId)
        .listen(this, [this](const QJsonArray&) { m_burst.start(); });
}

void GroupsStream::watchGroups(QStringList ids) {
    ids.sort();
    if (m_watched == ids)
        return;
    m_watched = ids;
    delete m_groupRows.data();
    // Only the rows of the user's own groups: a message anywhere moves its group's activity
    // time, and every subscriber of the whole table read its list again for each one. A new
    // subscription delivers its rows once at the start, which reads the list again, so a change
    // between the membership read and the subscription is not missed. Realtime filters take at
    // most 100 values; past that the whole table is watched.
    auto rows = m_service.client().from(u"groups_chat"_s).stream({u"id"_s});
    if (ids.size() <= kFilterValuesMax) {
        QJsonArray values;
        for (const QString& id : std::as_const(ids))
            values.append(id);
        rows.inFilter(u"id"_s, values);
    }
    m_groupRows = rows.limit(1).listen(this, [this](const QJsonArray&) { m_burst.start(); });
}

QCoro::Task<> GroupsStream::read() {
    QPointer self{this};
    // The opening read and those of the first live changes overlap: the first answer shows.
    const Generation::Ticket ticket = m_generation.next();
    ++m_reads;
    try {
        const QStringList ids = co_await m_service.groupIdsForUser(m_userId);
        if (!self || !ticket.mayShow())
            co_return;
        const QList<ChatGroup> groups = co_await m_service.groupsShownToUser(ids, m_userId);
        if (!self || !ticket.show())
            co_return;
        // No ids may be an unreadable read as well as no groups: the watch stays as it was
        // (watching rows the user has left costs a read at their next change, nothing more).
        if (!ids.isEmpty())
            watchGroups(ids);
        if (m_onList)
            m_onList(groups);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcGroups) << "groups not read:" << ErrorUtils::errorText(e);
    }
}

} // namespace halvio
