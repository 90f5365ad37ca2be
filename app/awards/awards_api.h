#pragma once

#include "app/awards/medal_request.h"
#include "app/awards/user_stats.h"
#include "app/badges/level_counts.h"
#include "app/badges/local_awards_store.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

// The backend calls of levels, statistics, medals and verification. Every read reports its
// failure to the caller: a screen says it could not load rather than show invented numbers.
class AwardsApi {
public:
    explicit AwardsApi(supabase::SupabaseClient& client);

    supabase::SupabaseClient& client() const { return m_client; }
    std::optional<QString> currentUserId() const;

    // followers, posts, views of a user in one call.
    QCoro::Task<LevelCounts::Counts> fetchLevelCounts(QString userId);
    // posts, views, avg_views, likes, dislikes, comments, shares, copies, followers, following.
    QCoro::Task<QMap<QString, qint64>> getUserStatsOverview(QString userId);
    // followers, posts, views, likes, recent_followers_growth.
    QCoro::Task<LocalAwardsStore::Stats> calculateUserStats(QString userId);

    // The medals granted on the backend (an administrator's approval), in order of granting.
    QCoro::Task<QList<int>> fetchGrantedMedalIds(QString userId);
    // The signed-in user's requests of one medal, newest first.
    QCoro::Task<QList<MedalRequest>> fetchOwnMedalRequests(int medalId);
    QCoro::Task<MedalRequest> submitMedalRequest(int medalId, QString notes);
    // Calls `onChange` on every change of the user's own medal requests (the backend sends a
    // user only their own rows) until `context` goes.
    void listenToOwnMedalRequests(QObject* context, const QString& userId,
                                  std::function<void()> onChange);
    // Pending requests with the requester and the medal embedded, newest first.
    QCoro::Task<QList<QJsonObject>> fetchPendingMedalRequests();
    QCoro::Task<> approveMedalRequest(qint64 requestId);
    QCoro::Task<> rejectMedalRequest(qint64 requestId, std::optional<QString> reason);
    // The reason as sent: trimmed, null when blank; throws UserFacingError when too long.
    static std::optional<QString> rejectionReason(const QString& typed);

    QCoro::Task<UserStats> loadVerificationStats();
    // "blue" or "gold"; the answer's state, or a throw on a refusal or no row.
    QCoro::Task<UserStats> requestVerification(QString kind, UserStats current);

    // Sums of integer columns over rows; throws when a value is not a number.
    static qint64 sumColumn(const QJsonArray& rows, const QString& column);

private:
    QString requireUser() const;

    supabase::SupabaseClient& m_client;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
