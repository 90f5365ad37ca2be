#pragma once

#include "app/core/json_row.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>

namespace halvio {

namespace supabase {
class SupabaseClient;
}

Q_DECLARE_LOGGING_CATEGORY(lcUserSettings)

// The user settings every area reads (privacy, presence, interface): an open map of keys over
// the built-in defaults. Reads never fail: defaults, the backend row, and the device copy of the
// same user only when the backend cannot be reached.
class UserSettingsApi {
public:
    struct Options {
        // What its requests belong to; null: itself.
        QObject* requestOwner = nullptr;
    };

    // `client`: the session's, whose user's settings it reads and writes.
    explicit UserSettingsApi(supabase::SupabaseClient& client);
    UserSettingsApi(supabase::SupabaseClient& client, Options options);
    // The same calls with their requests owned by `owner` (a page's reads).
    std::unique_ptr<UserSettingsApi> ownedBy(QObject* owner) const;

    static QJsonObject defaultSettings();
    // The signed-in user's settings, read leniently.
    QCoro::Task<JsonRow> fetchSettings();
    // Another user's public subset (the own user's whole map).
    QCoro::Task<JsonRow> fetchSettingsForUser(QString userId);
    // Whether the user asked to hear of `creatorId`'s new posts: the device copy's
    // notify_creators first, then the stored settings; false on a failure, never throws.
    QCoro::Task<bool> isNotifyEnabledForCreator(QString creatorId);
    // What became of a write.
    enum class WriteOutcome {
        Written, // the backend took it
        Queued,  // no answer: kept on the device, replayed later
        Refused, // the backend said no; only the device copy has it
    };
    // Writes to the backend (and the profile columns that mirror them), always to the device.
    QCoro::Task<WriteOutcome> updateSettings(QJsonObject changes);

private:
    supabase::SupabaseClient& m_client;
    Options m_options;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{m_client, m_options.requestOwner};
};

} // namespace halvio
