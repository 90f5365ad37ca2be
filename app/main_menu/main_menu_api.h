#pragma once

#include "app/main_menu/linked_app.h"
#include "app/main_menu/menu_profile.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

class PreferenceStore;

// The main menu's backend calls: the profile card, the section counts, the linked apps, the
// official account and the record of this device's sign-in.
class MainMenuApi {
public:
    struct Options {
        PreferenceStore* preferences = nullptr; // null: the process's store
    };

    // `client`: the session's, whose user it acts for.
    explicit MainMenuApi(supabase::SupabaseClient& client);
    MainMenuApi(supabase::SupabaseClient& client, Options options);

    // The signed-in user of its session; none when signed out.
    std::optional<QString> currentUserId() const;

    // The signed-in user's name, avatar, bio and user name; none without a row. Throws when
    // nobody is signed in or the read fails.
    QCoro::Task<std::optional<MenuProfile>> fetchMenuProfile();
    // Every readable row of linked_apps; unreadable ones are left out (counted in `skipped`).
    QCoro::Task<QList<LinkedApp>> fetchLinkedApps(int* skipped = nullptr);
    // The configured official account (app_settings "official_user_id"); none when unset.
    QCoro::Task<std::optional<QString>> fetchOfficialUserId();
    // Whether the signed-in user is exactly that account.
    bool isOfficialAccount(const std::optional<QString>& officialUserId) const;
    // Records the current session as a login of this device once per sign-in: the key is the
    // server's session id, which token refreshes and restarts keep. True when it recorded now.
    QCoro::Task<bool> recordCurrentSessionOnce();
    // Others' posts and comments and new followers of the last 24 hours; 0 on any failure.
    QCoro::Task<int> getCommunityUpdatesCount();
    // Posts of the last 24 hours by the users the signed-in user follows; 0 on any failure.
    QCoro::Task<int> getMySpaceUpdatesCount();
    // The record itself (the security area sets it); empty records nothing.
    void setSessionRecordStep(std::function<QCoro::Task<>()> step);

private:
    PreferenceStore& preferences() const;
    QString _currentSignInKey() const;

    supabase::SupabaseClient& m_client;
    Options m_options;
    std::function<QCoro::Task<>()> m_sessionRecordStep;
    QString m_sessionRecordInFlight;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client};
};

} // namespace halvio
