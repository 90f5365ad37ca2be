#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace halvio {

// The shell's backend calls: the bar's badge counts and the lookup of a user name for the
// profile route (group invitations go through GroupService).
class HomeApi {
public:
    // The client of the session it counts for.
    explicit HomeApi(supabase::SupabaseClient& client);

    // Counts of the last 24 hours are taken from _countsSince: UTC with "Z", so the backend
    // never reads the device's zone into them.
    static QString _countsSince(const QDateTime& now);
    // Unread messages (read_at null) the user may read and did not send; 0 on any failure.
    QCoro::Task<int> getUnreadChatsCount();
    // Calls `onMessage` whenever a message to the signed-in user arrives, while `context` lives
    // (nothing when signed out).
    void listenForIncomingMessages(QObject* context, std::function<void()> onMessage);
    // Videos of other users from the last 24 hours; 0 on any failure.
    QCoro::Task<int> getNewVideosCount();

    // The id of the user with exactly this user name; none when there is none.
    QCoro::Task<std::optional<QString>> fetchUserIdByUsername(QString username);

private:
    // The signed-in user's id in its canonical form; none when signed out. It goes into
    // filter expressions, so only a well-formed id is ever used.
    std::optional<QString> canonicalUserId() const;

    supabase::SupabaseClient& m_client;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
