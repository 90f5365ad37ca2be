#pragma once

#include "app/accounts/user_profile.h"
#include "app/profiles/profile_visitor_stats.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace halvio {

class AccountsApi;
class SupabaseService;
class UserSettingsApi;

// The profile area's backend calls: the profile as the reader may see it, the visit record and
// the owner's visitor counters. Reads return models; the backend enforces who sees what and the
// client only words it.
class ProfilesApi {
public:
    struct Options {
        SupabaseService* service = nullptr;  // null: the process's facade
        AccountsApi* accounts = nullptr;     // null: the process's accounts area
        UserSettingsApi* settings = nullptr; // null: the process's settings
    };

    ProfilesApi();
    explicit ProfilesApi(Options options);
    static ProfilesApi& instance();

    // The profile of `userId` as the signed-in reader may see it: the own row whole; another
    // user's without e-mail address or birth date unless that user's switches show them. None
    // when there is no row (or a block hides it); failures reach the caller.
    QCoro::Task<std::optional<UserProfile>> fetchProfile(QString userId);

    // Records that the signed-in user opened that profile. Nothing for the own profile or when
    // signed out; never fails (the backend refuses a visit across a block).
    QCoro::Task<> recordProfileVisit(QString profileOwnerId);
    // The owner's visitor counters; all zeros on any failure (the backend answers only the
    // owner).
    QCoro::Task<ProfileVisitorStats> getProfileVisitorStats(QString profileOwnerId);

private:
    SupabaseService& service() const;
    AccountsApi& accounts() const;
    UserSettingsApi& settings() const;

    Options m_options;
};

} // namespace halvio
