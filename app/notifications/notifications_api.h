#pragma once

#include "app/notifications/app_notification.h"
#include "app/notifications/notification_feed.h"
#include "platform/supabase/request_owner.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace halvio {

class NotificationsStream;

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
    // Tells the author nothing: a report reaches the moderators from the backend, and a
    // notice to the author would name the reporter.
    QCoro::Task<> notifyPostReport(QString postId, QString postOwnerId, QString senderId);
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

    // The accepted followers of a user, in the order the backend gives; empty on failure.
    QCoro::Task<QStringList> getUserFollowers(QString userId);

    // ---- Mentions and post reactions ----
    QCoro::Task<> _sendMentionNotification(std::optional<QString> commentId, QString senderId,
                                           QString mentionedUserId, QString postId);
    QCoro::Task<> _sendReactionNotification(QString postId, QString reactingUserId);

    // ---- The list ----
    // The live list of the signed-in user, a child of `parent`.
    NotificationsStream* notificationsStream(QObject* parent);
    // At most 50 rows older than `before`, as items, newest first; throws signed out or when
    // the read fails.
    QCoro::Task<QList<AppNotification>> fetchNotifications(QDateTime before);
    QCoro::Task<QList<AppNotification>> fetchOlderNotifications(QDateTime before);
    // Items of raw rows, with their senders' profiles read in one request (none when that
    // read fails).
    QCoro::Task<QList<AppNotification>> shapeRows(QJsonArray rows,
                                                  NotificationFeed::Shaping shaping);
    // The raw rows addressed to `receiverId`, live, until `context` goes.
    void openRowStream(QObject* context, const QString& receiverId,
                       std::function<void(const QJsonArray&)> onRows,
                       std::function<void(const QString&)> onError);

    // The post a comment belongs to; none when there is no such comment or the read fails.
    QCoro::Task<std::optional<QString>> fetchCommentPostId(QString commentId);

    // ---- Read state and counts ----
    // An item's rows (ids joined by "|" for a folded one); failures are logged.
    QCoro::Task<> markNotificationRead(QString id);
    QCoro::Task<> setNotificationRead(QString id, bool read);
    // Every row of the signed-in user; throws signed out or when the update fails.
    QCoro::Task<> markAllNotificationsRead();
    // The unread rows of the signed-in user; nothing signed out; throws when the update fails.
    QCoro::Task<> markAllAsRead();
    // Unread rows the tab lists: its kinds, its 30 days, not the user's own; throws signed out
    // or when the read fails.
    QCoro::Task<int> unreadNotificationsCount();
    // The unread count every bell of the session shows: each count read above and each mark of
    // all rows sets it, so the bells move together instead of each keeping a number of its own.
    Notifier<int>& unreadCount() { return m_unreadCount; }
    // Removes the user's repeats (an older equal row inside the kind's window) in one request;
    // never fails.
    QCoro::Task<> cleanupDuplicateNotifications();

    std::optional<QString> signedInUserId() const;

private:
    supabase::SupabaseClient& m_client;

    // The rows of the item id that are well-formed ids.
    static QJsonArray itemRowIds(const QString& id);
    QCoro::Task<> setRead(QString id, bool read, QString failure);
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
    Notifier<int> m_unreadCount{0};
};

} // namespace halvio
