/*
 * Carries the backend calls of the settings screens over two routes: account changes go to the
 * auth client, while the administrator check and the display name go through m_requests. An e-mail
 * change takes several calls: changeEmail starts it, resendEmailChange repeats the code and
 * verifyEmailChange redeems one. Some methods turn a failure into false or no value and others
 * throw, so a caller must know which kind it awaits.
 */
#include "app/settings/settings_api.h"

#include "app/accounts/accounts_api.h"
#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/settings/settings_logging.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/auth_options.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"

using namespace Qt::StringLiterals;

namespace halvio {

SettingsApi::SettingsApi(supabase::SupabaseClient& client)
    : SettingsApi(client, Options{}) {}

// m_requests is built by its default initialiser from client() and m_options, so both members must
// stay declared before it in the class.
SettingsApi::SettingsApi(supabase::SupabaseClient& client, Options options)
    : m_client(client)
    , m_options(options) {}

QCoro::Task<bool> SettingsApi::isAdministrator() {
    if (!client().auth().currentSession())
        co_return false;
    try {
        const QString function = u"is_administrator"_s;
        const supabase::RpcArguments none;
        const auto resp = co_await m_requests->rpc(function, none);
        // Only a JSON true counts; null, a number or the text "true" gives false. An exception is
        // logged and ends in false as well.
        co_return resp.data.isBool() && resp.data.toBool();
    } catch (const std::exception& e) {
        qCDebug(lcSettings) << "administrator check failed:" << e.what();
    }
    co_return false;
}

QCoro::Task<> SettingsApi::verifyPassword(QString password) {
    // Both guards run before any request, so a missing session or an empty password throws without
    // reaching the backend.
    if (!client().auth().currentSession())
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    if (password.isEmpty())
        throw UserFacingError(u"كلمة المرور غير صحيحة"_s);
    supabase::UserAttributes attributes;
    attributes.currentPassword = password;
    const QString noRedirect;
    co_await client().auth().updateUser(attributes, noRedirect);
}

QCoro::Task<bool> SettingsApi::passwordMatches(QString password) {
    try {
        co_await verifyPassword(password);
        // True means only that verifyPassword returned without throwing. Any std::exception
        // becomes false, so a lost connection looks the same as a refusal.
        co_return true;
    } catch (const std::exception& e) {
        qDebug() << "password check failed:" << e.what();
    }
    co_return false;
}

// Backend errors reach the caller untranslated, unlike in changeEmail.
QCoro::Task<> SettingsApi::updatePassword(QString newPassword, QString currentPassword) {
    if (!client().auth().currentSession())
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    supabase::UserAttributes attributes;
    attributes.password = newPassword;
    attributes.currentPassword = currentPassword;
    const QString noRedirect;
    co_await client().auth().updateUser(attributes, noRedirect);
}

QCoro::Task<> SettingsApi::resendEmailChange(QString email) {
    supabase::ResendParams params;
    params.type = supabase::OtpType::EmailChange;
    params.email = email;
    co_await client().auth().resend(params);
}

QString SettingsApi::currentEmail() const {
    const auto user = client().auth().currentUser();
    return user ? user->email : QString();
}

QCoro::Task<> SettingsApi::changeEmail(QString newEmail, QString currentPassword) {
    // Stands outside the try block: thrown inside, this message would be caught and given its
    // prefix a second time.
    if (!client().auth().currentSession())
        throw UserFacingError(u"فشل في تغيير البريد الإلكتروني: "_s +
                              u"المستخدم غير مسجل الدخول"_s);
    // The handlers only record what went wrong and the translation follows after them. `code` is
    // filled by a BackendError alone, so other failures skip both comparisons and end in the
    // general message with their own text.
    QString code;
    QString failure;
    try {
        supabase::UserAttributes attributes;
        attributes.email = newEmail;
        attributes.currentPassword = currentPassword;
        const QString noRedirect;
        co_await client().auth().updateUser(attributes, noRedirect);
        co_return;
    } catch (const UserFacingError& e) {
        failure = e.message();
    } catch (const supabase::BackendError& e) {
        code = e.code;
        failure = e.message;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (code == u"current_password_mismatch"_s || code == u"invalid_credentials"_s)
        throw UserFacingError(u"كلمة المرور غير صحيحة"_s);
    if (code == u"email_exists"_s || code == u"user_already_exists"_s)
        throw UserFacingError(u"البريد الإلكتروني مستخدم بالفعل"_s);
    throw UserFacingError(u"فشل في تغيير البريد الإلكتروني: "_s + failure);
}

QCoro::Task<bool> SettingsApi::verifyEmailChange(QString email, QString code, QString newEmail) {
    const QString token = AccountsApi::normalizeOtpCode(code);
    // The length is checked after normalising and before any request, so a code of 5 or 7
    // characters costs no call to the backend.
    if (token.size() != 6)
        throw UserFacingError(u"الرمز يجب أن يتكون من 6 أرقام"_s);
    QString failure;
    try {
        supabase::VerifyOtpParams params;
        params.email = email.trimmed().toLower();
        params.token = token;
        params.type = supabase::OtpType::EmailChange;
        co_await client().auth().verifyOtp(params);
        // An accepted code does not yet prove that the address has moved, so the user is read
        // again and compared, ignoring case and outer spaces. False means the account still holds
        // another address. A failure of this read throws like a refused code.
        const supabase::User user = co_await client().auth().getUser();
        co_return user.email.compare(newEmail.trimmed(), Qt::CaseInsensitive) == 0;
    } catch (const supabase::BackendError& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    throw UserFacingError(failure);
}

QCoro::Task<std::optional<QString>> SettingsApi::currentDisplayName() {
    const auto uid = api::canonicalUserId(client());
    if (!uid)
        co_return std::nullopt;
    try {
        const supabase::PostgrestFilterBuilder query = m_requests->from(u"profiles"_s)
                                                           .select(u"display_name"_s)
                                                           .eq(u"id"_s, *uid)
                                                           .maybeSingle();
        // With maybeSingle a missing row is no error but null data, which turns into an empty
        // object and then an empty name. A name of spaces only is trimmed to empty too, and both
        // fall through to no value.
        const auto resp = co_await query;
        const QString name = resp.data.toObject().value(u"display_name"_s).toString().trimmed();
        if (!name.isEmpty())
            co_return name;
    } catch (const std::exception&) {
        // A failed or cancelled read gives none; the caller checks its own guard.
    }
    co_return std::nullopt;
}

} // namespace halvio
