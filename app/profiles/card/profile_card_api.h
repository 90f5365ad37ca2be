#pragma once

#include "app/profiles/card/profile_view_state.h"
#include "app/profiles/card/recent_follower.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class FollowRequestService;
class SocialGraphApi;
class PresenceService;
class UserSettingsApi;

Q_DECLARE_LOGGING_CATEGORY(lcProfileCard)

// The contact details of a profile that the backend lets the reader see; each empty when
// hidden or unset.
struct ProfileContact {
    QString email;
    QString phone;
};

// The reads of the profile card, the about tab and the followers strip. Nothing throws: a
// failed read gives what the screen shows without it.
class ProfileCardApi {
public:
    struct Options {
        FollowRequestService* follows = nullptr; // required: the root's
        SocialGraphApi* socialGraph = nullptr;   // required: the root's
        UserSettingsApi* settings = nullptr;     // required: the root's
        PresenceService* presence = nullptr;     // the last-seen line; null: none shown
    };

    // `client`: the session's, whose user it acts for.
    explicit ProfileCardApi(supabase::SupabaseClient& client);
    ProfileCardApi(supabase::SupabaseClient& client, Options options);

    // The profile row as the signed-in reader may see it; none when unreadable.
    QCoro::Task<std::optional<QJsonObject>> fetchProfileRow(QString userId);
    QCoro::Task<ProfileContact> fetchProfileContact(QString userId);
    // Everything the card and the about tab draw for one profile.
    QCoro::Task<ProfileViewState> loadViewState(QString userId, QString userName);
    // Up to nine followers with a picture, new ones first; empty on failure.
    QCoro::Task<QList<RecentFollower>> getRecentFollowers(QString userId);
    // The follow model the card's buttons and lists go through.
    FollowRequestService& follows() const;
    PresenceService* presence() const { return m_options.presence; }

private:
    supabase::SupabaseClient& m_client;
    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
