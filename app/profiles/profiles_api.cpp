#include "app/profiles/profiles_api.h"

#include "app/accounts/accounts_api.h"
#include "app/core/error_utils.h"
#include "app/core/json_row.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/profiles/profiles_logging.h"
#include "platform/supabase/postgrest_response.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString recordVisitFunction = u"record_profile_visit"_s;
const QString visitorStatsFunction = u"get_profile_visitor_stats"_s;
const QString contactFunction = u"get_profile_contact"_s;
const QString ownerParameter = u"p_profile_owner_id"_s;
const QString contactParameter = u"p_user_id"_s;

} // namespace

ProfilesApi::ProfilesApi()
    : ProfilesApi(Options{}) {}

ProfilesApi::ProfilesApi(Options options)
    : m_options(options) {}

ProfilesApi& ProfilesApi::instance() {
    static ProfilesApi api;
    return api;
}

SupabaseService& ProfilesApi::service() const {
    return m_options.service ? *m_options.service : SupabaseService::instance();
}

AccountsApi& ProfilesApi::accounts() const {
    return m_options.accounts ? *m_options.accounts : AccountsApi::instance();
}

UserSettingsApi& ProfilesApi::settings() const {
    return m_options.settings ? *m_options.settings : UserSettingsApi::instance();
}

QCoro::Task<std::optional<UserProfile>> ProfilesApi::fetchProfile(QString userId) {
    std::optional<UserProfile> profile = co_await accounts().fetchProfile(userId);
    if (!profile || service().getCurrentUserId() == userId)
        co_return profile;
    // The public row never carries these; what the owner chose to show comes from the backend,
    // which checks the switches and blocks itself.
    profile->email.clear();
    profile->birthDate.reset();
    try {
        const auto response = co_await service().client().rpc(
            contactFunction, supabase::RpcArguments().add(contactParameter, userId));
        const JsonRow contact(response.data.toObject());
        profile->email = contact.text(u"email");
        const QDate birth = QDate::fromString(contact.text(u"birth_date"), Qt::ISODate);
        if (birth.isValid())
            profile->birthDate = birth;
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "shown contact fields unreadable:" << ErrorUtils::errorText(e);
    }
    co_return profile;
}

QCoro::Task<> ProfilesApi::recordProfileVisit(QString profileOwnerId) {
    const std::optional<QString> me = service().getCurrentUserId();
    if (!me) {
        qCDebug(lcProfiles) << "visit not recorded: signed out";
        co_return;
    }
    if (*me == profileOwnerId)
        co_return;
    try {
        const supabase::RpcArguments args =
            supabase::RpcArguments().add(ownerParameter, profileOwnerId);
        co_await service().client().rpc(recordVisitFunction, args);
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "visit not recorded:" << ErrorUtils::errorText(e);
    }
}

QCoro::Task<ProfileVisitorStats> ProfilesApi::getProfileVisitorStats(QString profileOwnerId) {
    try {
        const supabase::RpcArguments args =
            supabase::RpcArguments().add(ownerParameter, profileOwnerId);
        const auto response = co_await service().client().rpc(visitorStatsFunction, args);
        co_return ProfileVisitorStats::fromMap(response.data);
    } catch (const std::exception& e) {
        qCDebug(lcProfiles) << "visitor counters unreadable:" << ErrorUtils::errorText(e);
    }
    co_return ProfileVisitorStats{};
}

} // namespace halvio
