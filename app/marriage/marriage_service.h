#pragma once

#include "app/marriage/contact_request.h"
#include "app/marriage/marriage_profile.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace halvio {

class NotificationsApi;
namespace supabase {
class SupabaseClient;
}

// The backend access of the marriage area: profiles (read through the view that withholds
// what their owners hide), contact requests under the backend's daily limit and the request
// statistics. Reads never fail (empty, none, 0) unless they say so; writes fail with a
// UserFacingError whose message is the operation's Arabic prefix and the reason.
class MarriageService {
public:
    struct Options {
        // The owner's followers hear of a new profile; none: nobody is told.
        NotificationsApi* notifications = nullptr;
    };
    static constexpr int kDailyLimit = 3;

    MarriageService(supabase::SupabaseClient& client, Options options);
    // The same calls with their requests owned by `owner` (a page's reads).
    MarriageService(const MarriageService& shared, QObject* owner);
    std::unique_ptr<MarriageService> ownedBy(QObject* owner) const;

    std::optional<QString> currentUserId() const;

    // ---- Profiles ----
    // Active profiles, newest first.
    QCoro::Task<QList<MarriageProfile>> getAllProfiles();
    // The same, none when the read failed (an empty list is an answer: no profiles).
    QCoro::Task<std::optional<QList<MarriageProfile>>> readAllProfiles();
    // Active profiles whose profession, city, country or shown name holds the query literally.
    QCoro::Task<QList<MarriageProfile>> searchProfiles(QString query);
    // One profile as the reader may see it; none when it is not visible.
    QCoro::Task<std::optional<MarriageProfile>> getProfile(QString profileId);
    // The signed-in user's own profile; none when there is none or signed out. Throws when
    // the read failed, so an unknown profile is never taken for no profile.
    QCoro::Task<std::optional<MarriageProfile>> getMyProfile();
    // The new profile's id. The owner, times, verification and counters are the backend's.
    QCoro::Task<QString> createProfile(MarriageProfile profile);
    // The editable fields; the stored activation stays as it is.
    QCoro::Task<> updateProfile(QString profileId, MarriageProfile profile);
    QCoro::Task<> toggleProfileStatus(QString profileId, bool isActive);
    QCoro::Task<> deleteProfile(QString profileId);
    // The one reason a report stores.
    static QString reportReason();
    QCoro::Task<> reportProfile(QString profileId);

    // ---- Contact requests ----
    QCoro::Task<> sendContactRequest(QString profileId, std::optional<QString> message);
    QCoro::Task<QList<ContactRequest>> getReceivedRequests();
    QCoro::Task<QList<ContactRequest>> getSentRequests();
    QCoro::Task<> respondToContactRequest(QString requestId, ContactRequestStatus status);
    QCoro::Task<> deleteContactRequest(QString requestId);
    QCoro::Task<bool> hasAcceptedRequest(QString otherUserId);
    // Requests sent on the backend's (UTC) day.
    QCoro::Task<int> getTodayRequestsCount();
    QCoro::Task<bool> canSendRequest();
    // "sent_requests", "received_requests", "pending_requests", "accepted_requests"; empty
    // without an own profile.
    QCoro::Task<QMap<QString, int>> getProfileStats();

    // The Arabic texts of the refusals.
    static QString dailyLimitText();
    static QString duplicateRequestText();

private:
    QCoro::Task<QList<ContactRequest>> requestsWhere(QString column);
    // The number of the user's marriage requests in that column, of that status when given.
    QCoro::Task<int> countRequests(QString column, QString userId, QString status);

    supabase::SupabaseClient& m_client;
    Options m_options;
    supabase::RequestOwner m_requests;
};

} // namespace halvio
