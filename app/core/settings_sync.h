#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <exception>

namespace halvio {

namespace supabase {
class SupabaseClient;
} // namespace supabase

// Writing the signed-in user's settings row, and the changes that could not reach the backend
// (no connection, a busy server), kept per user on the device until a replay writes them. What
// still waits is laid over what the backend answers, so a change made offline is not undone by
// the older backend value.
class SettingsSync {
public:
    // The preference key of the waiting changes: {user id: {setting: value}}.
    static const QString pendingKey;

    // Upserts the changes into the user's row, then the settings the profile row carries too.
    // Throws when either is not written.
    static QCoro::Task<> write(supabase::SupabaseClient& client, QString userId,
                               QJsonObject changes);

    // The user's waiting changes; empty when none.
    static QJsonObject pending(const QString& userId);
    // Lays `changes` over what already waits for the user. False when the device store refused.
    static bool queue(const QString& userId, const QJsonObject& changes);
    // Drops what was written, keeping any value changed again meanwhile.
    static void forgetWritten(const QString& userId, const QJsonObject& written);

    // Writes what waits for the user. False when it must wait longer (still no answer); a change
    // the backend refuses for good is dropped, as retrying cannot help.
    static QCoro::Task<bool> replayPending(supabase::SupabaseClient& client, QString userId);

    // The backend answered and refused the request as such (a 4xx other than an expired token,
    // a time-out or too many requests): the same request will never pass.
    static bool refusedForGood(const std::exception& error);
};

} // namespace halvio
