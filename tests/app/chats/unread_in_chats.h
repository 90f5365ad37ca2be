#pragma once

#include "app/chats/chat.h"
#include "platform/supabase/supabase_client.h"
#include "tests/support/await_outcome.h"

#include <QJsonArray>

namespace halvio::test {

// What the user has not read in their direct chats, from the backend's per-chat summary: the
// official chat is left out, since other tests may post there at any time.
inline int unreadInDirectChats(supabase::SupabaseClient& client) {
    const auto answer = await(client.rpc(QStringLiteral("get_chat_summaries")).execute());
    if (!answer.ok())
        return -1;
    int unread = 0;
    for (const QJsonValue& row : answer.value->data.toArray())
        if (row.toObject().value(QStringLiteral("chat_id")).toString() != Chat::officialChatId())
            unread += row.toObject().value(QStringLiteral("unread_count")).toInt();
    return unread;
}

} // namespace halvio::test
