#pragma once

#include "app/communities/model/community.h"
#include "app/share/simple_space.h"
#include "app/social_graph/picker_user.h"
#include "platform/supabase/request_owner.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

class NotificationsApi;

namespace supabase {
class SupabaseClient;
}

// The backend calls of sharing. Shares go in by reference (a row of type "shared" naming the
// original) and the backend decides whether the sharer may publish into the place and read the
// original; the place lists come from the backend too, so they hold only places the caller may
// publish to.
class ShareApi {
public:
    // `notifications`: the root's, which tells a sent message's receiver.
    ShareApi(supabase::SupabaseClient& client, NotificationsApi& notifications);

    // Throw on failure ("المستخدم غير مسجل الدخول" without a session).
    QCoro::Task<> sharePostInCommunity(QString postId, QString communityId);
    QCoro::Task<> sharePostInSpace(QString postId, QString spaceId);

    // Empty after a failure.
    QCoro::Task<QList<Community>> getUserCommunities();
    QCoro::Task<QList<SimpleSpace>> getUserSpaces();
    // Profiles other than the caller's, by name descending (missing names last); throws.
    QCoro::Task<QList<PickerUser>> usersToMessage(int limit);

    // The direct chat with that user, made when the backend lets the caller write to them;
    // throws the backend's refusal.
    QCoro::Task<QString> getOrCreateChat(QString otherUserId);
    // Sends one message into the chat and tells the receiver; throws when the send fails.
    QCoro::Task<> forwardMessageToChat(QString chatId, QString receiverId,
                                       std::optional<QString> mediaUrl, QString mediaType,
                                       QString content);
    // The activity log's writer a share hands its record to (the composition root sets it);
    // none: nothing is recorded. Never fails.
    std::function<QCoro::Task<>(QString targetId, QString targetType, QString type,
                                QJsonObject extraData)>
        logActivity;

    std::optional<QString> currentUserId() const;

private:
    QCoro::Task<> shareInto(QString postId, QString column, QString placeId, QString extraKey);

    supabase::SupabaseClient& m_client;
    NotificationsApi& m_notifications;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
