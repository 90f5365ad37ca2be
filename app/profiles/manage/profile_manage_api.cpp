/*
 * Carries out the profile screens' backend calls: reports and visitors go out through m_requests,
 * profile rows through AccountsApi and settings through UserSettingsApi. Where the acting user is
 * needed, it is read from the session at call time, so being signed out is dealt with inside the
 * methods. Reports and edits throw on failure, whereas the visitor list falls back to an empty
 * one. A successful edit can also start an activity record, which the caller does not wait for.
 */
#include "app/profiles/manage/profile_manage_api.h"

#include "app/accounts/accounts_api.h"
#include "app/core/api_calls.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "app/core/user_settings_api.h"
#include "app/profiles/manage/profile_manage_logging.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString reportsTable = u"reports"_s;
const QString visitorsFunction = u"get_profile_visitors"_s;

// Takes the builder by value so that it lives in this coroutine's frame until the rows have
// arrived.
QCoro::Task<QList<ProfileVisitor>> visitorRows(supabase::PostgrestFilterBuilder call) {
    co_return co_await api::listOf<ProfileVisitor>(std::move(call));
}

} // namespace

ProfileManageApi::ProfileManageApi(supabase::SupabaseClient& client, AccountsApi& accounts)
    : ProfileManageApi(client, accounts, Options{}) {}

ProfileManageApi::ProfileManageApi(supabase::SupabaseClient& client, AccountsApi& accounts,
                                   Options options)
    : m_client(client)
    , m_accounts(accounts)
    , m_options(std::move(options)) {}

std::optional<QString> ProfileManageApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

QString ProfileManageApi::currentUserEmail() const {
    const auto user = m_client.auth().currentUser();
    return user ? user->email : QString();
}

QCoro::Task<AccountReportOutcome> ProfileManageApi::reportAccount(QString reportedUserId,
                                                                  QString reason) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"لم يتم تسجيل الدخول"_s);
    // The time is the server's own: a device clock says nothing about when a report came.
    QJsonObject row{
        {u"reporter_id"_s, *me}, {u"reported_user_id"_s, reportedUserId}, {u"reason"_s, reason}};
    supabase::UpsertOptions options;
    // The pair has to match a unique constraint on the table for the upsert to recognise a repeat.
    // Ignoring duplicates keeps the first report and its reason as they were.
    options.onConflict = u"reporter_id,reported_user_id"_s;
    options.ignoreDuplicates = true;
    const QString columns = u"id"_s;
    auto query = m_requests->from(reportsTable).upsert(row, options).select(columns);
    const supabase::PostgrestResponse response = co_await query;
    // An ignored duplicate returns no row. A first report therefore gives an array with one id and
    // Stored; the same reporter and account again give an empty array and AlreadyReported.
    co_return response.data.toArray().isEmpty() ? AccountReportOutcome::AlreadyReported
                                                : AccountReportOutcome::Stored;
}

QCoro::Task<QList<ProfileVisitor>>
ProfileManageApi::getProfileVisitors(std::optional<QString> ownerId) {
    // Only an absent owner id falls back to the signed-in user; an empty string is kept and ends
    // in the empty list below, without a request.
    const std::optional<QString> id = ownerId ? ownerId : currentUserId();
    if (!id || id->isEmpty())
        co_return QList<ProfileVisitor>{};
    const supabase::RpcArguments args{{u"p_profile_owner_id"_s, *id}};
    auto call = m_requests->rpc(visitorsFunction, args);
    const QList<ProfileVisitor> none;
    auto rows = visitorRows(std::move(call));
    // A failed request comes out as the empty list, under this logging category, instead of as an
    // exception.
    auto soft = api::softly(std::move(rows), none, lcProfileManage, "profile visitors");
    co_return co_await std::move(soft);
}

QCoro::Task<std::optional<UserProfile>> ProfileManageApi::fetchProfile(QString userId) {
    co_return co_await accounts().fetchProfile(userId);
}

QCoro::Task<> ProfileManageApi::updateProfile(ProfileUpdate update) {
    // Taken before the write: nothing of this object is read once it has been awaited.
    const QStringList fields = update.fieldNames();
    const std::optional<QString> me = currentUserId();
    const auto logActivity = m_options.logActivity;
    std::optional<QString> taken;
    try {
        co_await accounts().updateProfile(update);
    } catch (const supabase::BackendError& e) {
        // The one unique column an edit can collide on is the user name.
        if (e.code != u"23505"_s)
            throw;
        // Reached only for 23505, PostgreSQL's code for a unique violation; other backend errors
        // have been rethrown unchanged.
        taken = u"اسم المستخدم مستخدم بالفعل، اختر اسماً آخر"_s;
    }
    if (taken)
        throw UserFacingError(*taken);
    // The edit is already stored here, so an empty update, an absent user or an unset writer only
    // means that nothing is recorded.
    if (fields.isEmpty() || !me || !logActivity)
        co_return;
    // The record never holds the edit back, and a failed one is only logged by the writer.
    const QJsonObject extra{{u"fields"_s, QJsonArray::fromStringList(fields)}};
    spawn(logActivity(*me, u"profile"_s, u"update_profile"_s, extra), u"profile activity"_s);
}

QCoro::Task<> ProfileManageApi::updateSettings(QJsonObject changes) {
    co_await m_options.settings->updateSettings(changes);
}

} // namespace halvio
