#include "app/groups/groups_stream.h"

#include "app/core/error_utils.h"
#include "app/groups/group_service.h"
#include "app/groups/groups_logging.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// A group's row and its owner's membership change together: one read for both.
constexpr int kGroupsBurstMs = 40;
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
    supabase::SupabaseClient& client = m_service.client();
    // The streams' own lists are not used: they only say that something changed. The backend
    // sends each subscriber only rows it may read.
    client.from(u"group_members"_s)
        .stream({u"id"_s})
        .eq(u"user_id"_s, m_userId)
        .listen(this, [this](const QJsonArray&) { m_burst.start(); });
    client.from(u"groups_chat"_s)
        .stream({u"id"_s})
        .limit(1)
        .listen(this, [this](const QJsonArray&) { m_burst.start(); });
}

QCoro::Task<> GroupsStream::read() {
    QPointer self{this};
    const Generation::Ticket ticket = m_generation.next();
    ++m_reads;
    try {
        const QList<ChatGroup> groups = co_await m_service.fetchGroupsForUser(m_userId);
        if (!self || !ticket.isCurrent())
            co_return;
        if (m_onList)
            m_onList(groups);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        qCDebug(lcGroups) << "groups not read:" << ErrorUtils::errorText(e);
    }
}

} // namespace halvio
