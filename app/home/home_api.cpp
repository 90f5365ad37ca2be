#include "app/home/home_api.h"

#include "app/core/api_calls.h"
#include "app/core/error_utils.h"
#include "app/home/home_logging.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"

#include <QJsonArray>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString videosTable = u"videos"_s;
const QString profilesTable = u"profiles"_s;

} // namespace

HomeApi::HomeApi(supabase::SupabaseClient& client)
    : m_client(client) {}

std::optional<QString> HomeApi::canonicalUserId() const {
    return api::canonicalUserId(m_client);
}

QString HomeApi::_countsSince(const QDateTime& now) {
    return api::countsSince(now);
}

QCoro::Task<int> HomeApi::getUnreadChatsCount() {
    const auto uid = canonicalUserId();
    if (!uid)
        co_return 0;
    try {
        // The chats area's count: messages sent to the user and not read, the official chat's
        // by the user's own read time.
        auto call = m_requests->rpc(u"get_unread_messages_count"_s);
        const auto answer = co_await call;
        co_return int(answer.data.toInteger());
    } catch (const std::exception& e) {
        qCDebug(lcCounters) << "unread chats count failed:" << ErrorUtils::errorText(e);
    }
    co_return 0;
}

void HomeApi::listenForIncomingMessages(QObject* context, std::function<void()> onMessage) {
    const std::optional<QString> me = canonicalUserId();
    if (!me || !onMessage)
        return;
    // The newest message to the user: every new one changes it. The first list is the one
    // already there.
    auto first = std::make_shared<bool>(true);
    const supabase::OrderOptions newest{.ascending = false};
    m_client.from(u"messages"_s)
        .stream({u"id"_s})
        .eq(u"receiver_id"_s, *me)
        .order(u"created_at"_s, newest)
        .limit(1)
        .listen(context, [first, onMessage = std::move(onMessage)](const QJsonArray&) {
            if (std::exchange(*first, false))
                return;
            onMessage();
        });
}

QCoro::Task<int> HomeApi::getNewVideosCount() {
    try {
        const auto uid = canonicalUserId();
        if (!uid)
            co_return 0;
        co_return co_await api::countRows(
            m_requests->from(videosTable)
                .select(u"id"_s, api::exactCount())
                .neq(u"user_id"_s, *uid)
                .gte(u"created_at"_s, _countsSince(QDateTime::currentDateTime())));
    } catch (const std::exception& e) {
        qCDebug(lcCounters).noquote()
            << u"خطأ في حساب الفيديوهات الجديدة: "_s + ErrorUtils::errorText(e);
    }
    co_return 0;
}

QCoro::Task<std::optional<QString>> HomeApi::fetchUserIdByUsername(QString username) {
    const auto response = co_await m_requests->from(profilesTable)
                              .select(u"id,username"_s)
                              .eq(u"username"_s, username)
                              .maybeSingle();
    if (!response.data.isObject())
        co_return std::nullopt;
    co_return response.data.toObject().value(u"id"_s).toString();
}

} // namespace halvio
