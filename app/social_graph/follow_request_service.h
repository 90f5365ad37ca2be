#pragma once

#include "app/social_graph/follow_answer.h"
#include "app/social_graph/follow_person.h"
#include "app/social_graph/follow_stats.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <functional>

class QObject;

namespace halvio {

class SocialGraphEvents;
namespace supabase {
class SupabaseClient;
}

Q_DECLARE_LOGGING_CATEGORY(lcSocialGraph)

// The client side of the follow model: the backend procedures decide who may follow whom and
// whether a follow waits for approval; this passes their answers on and turns every failure
// into a fixed answer. Also the follow lists and the live lists of requests. Nothing throws.
class FollowRequestService {
public:
    struct Options {
        // Tells the follower that `accepter` accepted them; unset: no notice is sent.
        std::function<QCoro::Task<>(const QString& accepter, const QString& follower)>
            notifyFollowAccepted;
    };

    // `client`: the session's, whose user it acts for; `events`: where a changed relation is
    // announced (the social graph's of the same client).
    FollowRequestService(supabase::SupabaseClient& client, SocialGraphEvents& events,
                         Options options = {});
    // The client of the session it follows for.
    supabase::SupabaseClient& client() const { return m_client; }
    SocialGraphEvents& events() const { return m_events; }

    // Fixed texts of the failures.
    static const QString& noConnectionText();
    static const QString& sendFailedText();
    static const QString& cancelFailedText();
    static const QString& respondFailedText();
    // No answer at all, or one of the platform's host-lookup texts.
    static bool isNetworkFailure(const std::exception& error);

    QCoro::Task<FollowAnswer> sendFollowRequest(QString targetUserId);
    // Withdraws a waiting request or ends a follow.
    QCoro::Task<FollowAnswer> cancelFollow(QString targetUserId);
    // `action` is "accept" or "reject"; an accepted request notifies the follower.
    QCoro::Task<FollowAnswer> respondToFollowRequest(QString followerId, QString action);
    // "not_following", "pending", "accepted", "rejected", "self"; "error" when unreadable.
    QCoro::Task<QString> getFollowStatus(QString userId);
    // Fail closed: false on any failure.
    QCoro::Task<bool> canMessageUser(QString recipientId);
    // The backend's answer; throws when the question got none (no connection, a server fault),
    // so a check that never ran is not read as a refusal.
    QCoro::Task<bool> askCanMessageUser(QString recipientId);
    QCoro::Task<bool> canCommentOnAnyPost(QString postAuthorId);
    // Like askCanMessageUser: throws when the question got no answer.
    QCoro::Task<bool> askCanCommentOnAnyPost(QString postAuthorId);
    QCoro::Task<FollowStats> getUserFollowStats(QString userId);

    // Requests waiting for the signed-in user's answer, and the signed-in user's followers,
    // newest first; empty on any failure.
    QCoro::Task<QList<FollowPerson>> getPendingFollowRequests();
    QCoro::Task<QList<FollowPerson>> getAcceptedFollowers();
    // The followers of any user, and the users that user follows; empty on any failure.
    QCoro::Task<QList<FollowPerson>> fetchFollowersOfUser(QString userId);
    QCoro::Task<QList<FollowPerson>> fetchFollowingOfUser(QString userId);

    // Live lists, newest first, until `context` goes: requests the signed-in user received
    // and has not answered, and requests they sent that wait. The server sends only the rows
    // of the signed-in user's side. Signed out: one empty list.
    void listenToPendingRequests(QObject* context,
                                 std::function<void(const QList<FollowPerson>&)> onList);
    void listenToSentRequests(QObject* context,
                              std::function<void(const QList<FollowPerson>&)> onList);

private:
    // A relation that changed, told to every screen that shows it.
    void announce(const FollowAnswer& answer, const QString& followerId, const QString& followedId);
    QCoro::Task<FollowAnswer> command(QString function, QString idParameter, QString id,
                                      QString failureText, QString extraName = {},
                                      QString extraValue = {});
    QCoro::Task<bool> permission(QString function, QString parameter, QString id);
    // The same question, throwing when it got no answer.
    QCoro::Task<bool> ask(QString function, QString parameter, QString id);
    QCoro::Task<QList<FollowPerson>> requestRows(QString function);
    QCoro::Task<QList<FollowPerson>> relationList(QString userId, bool followers);
    void listenToRequests(QObject* context, bool received,
                          std::function<void(const QList<FollowPerson>&)> onList);

    supabase::SupabaseClient& m_client;
    SocialGraphEvents& m_events;
    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
