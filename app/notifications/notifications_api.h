#pragma once

#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// Where a user's action turns into a notification for another user, and the notify operations
// every feature calls after its own write has succeeded. Nothing here ever fails towards the
// caller: a notification that cannot be sent is logged and dropped. The sender is always the
// signed-in user; the backend checks that again, and drops rows across a block, against the
// receiver's switches and repeats inside the type's window.
class NotificationsApi {
public:
    // The process's backend client.
    NotificationsApi();
    explicit NotificationsApi(supabase::SupabaseClient& client);

    // ---- Creation ----
    QCoro::Task<> createNotification(QString receiverId, QString senderId, QString type,
                                     std::optional<QString> refId = std::nullopt,
                                     std::optional<QJsonObject> data = std::nullopt);
    // Whether an equal notification from the sender is already inside the type's window; a
    // failed read counts as none.
    QCoro::Task<bool> _checkForDuplicateNotification(QString receiverId,
                                                     std::optional<QString> refId, QString senderId,
                                                     QString type);
    static std::chrono::seconds _getTimeWindowForNotificationType(const QString& type);
    // Whether a receiver's switches (get_user_settings) let this type through; none or an
    // unset switch lets it through.
    static bool allowedBySettings(const QJsonObject& settings, const QString& type);

    // ---- One receiver ----
    QCoro::Task<> notifyPostLike(QString senderId, QString postId, QString postOwnerId);
    QCoro::Task<> notifyPostComment(QString senderId, QString postId, QString postOwnerId);
    QCoro::Task<> notifyCommentReply(QString parentCommentAuthorId, QString postId,
                                     QString senderId);
    QCoro::Task<> notifyNewMessage(QString chatId, QString otherMemberId, QString senderId);
    QCoro::Task<> notifyFollowRequestAccepted(QString senderId, QString followerId);
    QCoro::Task<> notifyStoryReaction(QString reaction, QString senderId, QString storyId,
                                      QString storyOwnerId);
    QCoro::Task<> notifySpaceFollow(QString senderId, QString spaceId, QString spaceName,
                                    QString spaceOwnerId);
    QCoro::Task<> notifySpaceComment(QString senderId, QString postId, QString postOwnerId,
                                     QString spaceName);
    QCoro::Task<> notifySpaceReaction(QString postId, QString postOwnerId, QString senderId,
                                      QString spaceName);
    QCoro::Task<> notifyCommunityComment(QString senderId, QString communityName, QString postId,
                                         QString postOwnerId);
    QCoro::Task<> notifyCommunityReaction(QString communityName, QString postId,
                                          QString postOwnerId, QString senderId);
    QCoro::Task<> notifyCommunityJoin(QString communityId, QString communityName,
                                      QString communityOwnerId, QString senderId);
    QCoro::Task<> notifyCommentReaction(QString commentId, QString commentAuthorId,
                                        std::optional<QString> postId, QString senderId);

    // ---- Many receivers: one backend call per 500 receivers, never one per receiver ----
    QCoro::Task<> notifyNewPost(std::optional<QJsonObject> extraData, QStringList receiverIds,
                                QString postId, QString postTypeName, QString senderId);
    QCoro::Task<> notifyNewVideo(std::optional<QJsonObject> extraData, QStringList receiverIds,
                                 QString senderId, QString postId);
    QCoro::Task<> notifyNewCharityPost(QStringList receiverIds, QString itemId, QString senderId);
    QCoro::Task<> notifyNewMarriagePost(QStringList receiverIds, QString profileId,
                                        QString senderId);
    QCoro::Task<> notifyNewMarketplaceProduct(QStringList receiverIds, QString productId,
                                              QString senderId);
    QCoro::Task<> notifyNewJobSeekerPost(QStringList receiverIds, QString profileId,
                                         QString senderId);
    QCoro::Task<> notifyNewProperty(QStringList receiverIds, QString propertyId, QString senderId);

    // The followers of a user, in the order the backend gives; empty on failure.
    QCoro::Task<QStringList> getUserFollowers(QString userId);

    // ---- Mentions and post reactions ----
    QCoro::Task<> _sendMentionNotification(std::optional<QString> commentId, QString senderId,
                                           QString mentionedUserId, QString postId);
    QCoro::Task<> _sendReactionNotification(QString postId, QString reactingUserId);

private:
    supabase::SupabaseClient& m_client;

    std::optional<QString> signedInUserId() const;
    // One row to many receivers in the sender's name; the backend applies the same rules to
    // each receiver as to a single notification.
    QCoro::Task<> fanOut(QStringList receiverIds, QString senderId, QString type, QString refId,
                         std::optional<QJsonObject> data);
    // Avatar of a post's space or community: the post's own copy, else the place's picture.
    QCoro::Task<QJsonObject> placeDataFromPost(QString postId, QString nameKey, QString name,
                                               QString avatarKey, QString idColumn,
                                               QString placeTable);
    QCoro::Task<std::optional<QString>> placeAvatar(QString table, QString id);
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
