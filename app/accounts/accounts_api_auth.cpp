// Sign-in, sign-up, sign-out and the account life states.
#include "app/accounts/accounts_api.h"

#include "app/accounts/accounts_logging.h"
#include "app/core/account_state.h"
#include "app/core/app_config.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Shown when finishSignIn could not read the account state or could not restore the account; the
// user has been signed out by then, or at least a sign-out was tried.
const QString stateUnknown = u"تعذر التحقق من حالة حسابك. حاول مرة أخرى لاحقاً."_s;
const QString accountProfilesTable = u"profiles"_s;

// The top-level user wins and the session's user is the fallback; if neither is valid, user stays
// empty, which callers test. hasSession is set independently, because a sign-up can return a user
// without a session while the address awaits confirmation.
AccountsApi::AuthResult toResponse(const supabase::AuthResponse& r) {
    AccountsApi::AuthResult out;
    if (r.user && r.user->isValid())
        out.user = *r.user;
    else if (r.session && r.session->user.isValid())
        out.user = r.session->user;
    out.hasSession = r.session.has_value();
    return out;
}

QString nowUtcIso(qint64 addSeconds = 0) {
    return QDateTime::currentDateTimeUtc().addSecs(addSeconds).toString(Qt::ISODateWithMs);
}

} // namespace

// Ends in one of three ways: no user, returned as is; a second factor still due, returned with
// needsCode set; or a full sign-in that has passed finishSignIn.
QCoro::Task<AccountsApi::AuthResult> AccountsApi::signIn(QString email, QString password) {
    const auto response =
        toResponse(co_await service().client().auth().signInWithPassword(email, password));
    if (!response.user)
        co_return response;
    const auto level = service().client().auth().mfa().getAuthenticatorAssuranceLevel();
    // Differing levels mean the password was accepted but a second factor is outstanding. The
    // account state check is left to completeSignIn, so a caller that sees needsCode must go on to
    // it.
    if (level.currentLevel != level.nextLevel) {
        AuthResult waiting = response;
        waiting.needsCode = true;
        co_return waiting;
    }
    co_await finishSignIn(*response.user);
    co_return response;
}

QCoro::Task<AccountsApi::AuthResult> AccountsApi::completeSignIn(QString code) {
    auto& auth = service().client().auth();
    const auto factors = co_await auth.mfa().listFactors();
    if (factors.totp.isEmpty())
        throw UserFacingError(u"لا يوجد عامل تحقق مفعّل لهذا الحساب"_s);
    // Only the first TOTP factor is tried, even if the account has several.
    const QString factorId = factors.totp.first().toObject().value(u"id"_s).toString();
    const QString typed = code.trimmed();
    try {
        co_await auth.mfa().challengeAndVerify(factorId, typed);
    } catch (const supabase::BackendError& e) {
        // Just status 422 is reported as a wrong code; other backend errors keep their own meaning
        // and reach the caller unchanged.
        if (e.status != 422)
            throw;
        throw UserFacingError(u"رمز التحقق غير صحيح"_s);
    }
    const auto session = auth.currentSession();
    if (!session)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    co_await finishSignIn(session->user);
    AuthResult done;
    done.user = session->user;
    done.hasSession = true;
    co_return done;
}

// Both signIn and completeSignIn pass through here before they report success. It throws if the
// account may not be used, so returning normally means the state was allowed or has been restored.
QCoro::Task<> AccountsApi::finishSignIn(supabase::User user) {
    co_await ensureProfileExists(user);

    // Fail closed: an account whose state cannot be read or restored does not stay signed in.
    std::optional<QString> refusal;
    try {
        const auto resp = co_await m_requests->from(accountProfilesTable)
                              .select(u"status,deactivated_until,deleted_at"_s)
                              .eq(u"id"_s, user.id)
                              .maybeSingle();
        const auto decision =
            AccountState::decide(resp.data.toObject(), QDateTime::currentDateTimeUtc());
        // A refusal is only noted here. Throwing it inside this try would risk the handler below
        // replacing its message with the general one, and the sign-out has to wait for the end of
        // the try because co_await is not allowed in a catch block.
        switch (decision.action) {
        case AccountState::Action::Allow:
            break;
        case AccountState::Action::Refuse:
            refusal = decision.message;
            break;
        case AccountState::Action::Reactivate:
            // The restoring write needs the session that is still open. If it fails, the handler
            // below turns it into a refusal.
            co_await reactivateAccount();
            break;
        case AccountState::Action::CancelDeletion:
            co_await cancelAccountDeletion();
            break;
        }
    } catch (const std::exception& e) {
        qCWarning(lcAccounts) << "account state not confirmed, signing out:" << e.what();
        refusal = stateUnknown;
    }
    if (refusal) {
        // A failed sign-out is only logged, so the caller still receives the reason for the
        // refusal.
        try {
            co_await signOut();
        } catch (const std::exception& e) {
            qCWarning(lcAccounts) << "sign-out after a refused sign-in failed:" << e.what();
        }
        throw UserFacingError(*refusal);
    }
    // The status may just have been rewritten, so a profile cached earlier must not be used any
    // more.
    clearProfileCache();
}

// Builds a name from a-z, 0-9, underscore and dot, then adds the clock's digits from the ninth on.
// "Sara Ali" at 1700000123456 gives "saraali" plus "23456". With a 13-digit clock the suffix has
// five digits, so the result has at most 30 characters.
QString AccountsApi::fallbackUsername(const QString& fullName, qint64 nowMs) {
    QString base;
    for (QChar c : fullName.toLower()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'.')
            base += c;
    }
    // Characters outside the set are dropped, so a name in Arabic script leaves nothing and
    // becomes "user"; "Ali" becomes "userali".
    if (base.size() < 4)
        base = u"user"_s + base;
    const QString digits = QString::number(nowMs);
    return base.left(25) + digits.mid(8);
}

QCoro::Task<AccountsApi::AuthResult>
AccountsApi::signUp(QString email, QString fullName, QString password, const QString& username) {
    QString chosen = username;
    if (chosen.isEmpty()) {
        qint64 clock = QDateTime::currentMSecsSinceEpoch();
        chosen = fallbackUsername(fullName, clock);
        for (int attempt = 0; attempt < 5 && !co_await isUsernameAvailable(chosen); ++attempt) {
            // The step is 1 to 99999 ms, never a multiple of 100000, so the five-digit suffix
            // differs from the one just found taken. After five taken names the next candidate
            // goes to the server without a lookup.
            clock += 1 + QRandomGenerator::global()->bounded(99999);
            chosen = fallbackUsername(fullName, clock);
        }
    }

    supabase::SignUpOptions options;
    options.data = QJsonObject{{u"name"_s, fullName}, {u"username"_s, chosen}};
    options.emailRedirectTo = u"halvio://auth-callback"_s;
    const auto response =
        toResponse(co_await service().client().auth().signUp(email, password, options));
    // A user without a session still counts as success; only an answer with neither is a failure.
    if (!response.user && !response.hasSession)
        throw UserFacingError(u"فشل التسجيل: لم يُنشئ الخادم الحساب"_s);
    if (response.user && m_options.sendWelcomeMessage) {
        // The account already exists at this point, so a failed welcome message must not make the
        // sign-up look failed.
        try {
            co_await m_options.sendWelcomeMessage(response.userId());
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "welcome message not sent:" << e.what();
        }
    }
    co_return response;
}

QCoro::Task<> AccountsApi::signOut() {
    // First, while the session can still write (the presence row goes offline).
    co_await service().beforeSessionEnds();
    clearProfileCache();
    co_await service().client().auth().signOut(supabase::SignOutScope::Local);
}

// Keeps the order of signOut, but the global scope ends the user's sessions on other devices as
// well.
QCoro::Task<> AccountsApi::signOutEverywhere() {
    co_await service().beforeSessionEnds();
    clearProfileCache();
    co_await service().client().auth().signOut(supabase::SignOutScope::Global);
}

// Undoes what deleteAccount wrote. The nulls are sent explicitly because an update leaves columns
// it does not name unchanged. finishSignIn runs this when the decision is CancelDeletion.
QCoro::Task<> AccountsApi::cancelAccountDeletion() {
    const auto uid = service().getCurrentUserId();
    if (!uid)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    QJsonObject values;
    values.insert(u"status"_s, u"active"_s);
    values.insert(u"deleted_at"_s, QJsonValue::Null);
    values.insert(u"delete_requested_at"_s, QJsonValue::Null);
    values.insert(u"delete_delay_days"_s, QJsonValue::Null);
    co_await m_requests->from(accountProfilesTable).update(values).eq(u"id"_s, *uid);
}

QCoro::Task<> AccountsApi::reactivateAccount() {
    const auto uid = service().getCurrentUserId();
    if (!uid)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    const QJsonObject values{{u"status"_s, u"active"_s},
                             {u"deactivated_at"_s, QJsonValue::Null},
                             {u"deactivated_until"_s, QJsonValue::Null},
                             {u"deactivation_duration_days"_s, QJsonValue::Null}};
    co_await m_requests->from(accountProfilesTable).update(values).eq(u"id"_s, *uid);
}

// Removes nothing itself: it marks the profile and puts deleted_at 30 days ahead, so a request on
// 1 March carries 31 March. The session stays open here. A new field written here also needs
// clearing in cancelAccountDeletion.
QCoro::Task<> AccountsApi::deleteAccount() {
    const auto uid = service().getCurrentUserId();
    if (!uid)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    // UTC; the backend keeps the 30 days of its own clock in any case.
    const QJsonObject values{{u"status"_s, u"pending_delete"_s},
                             {u"deleted_at"_s, nowUtcIso(30 * 24 * 3600)},
                             {u"delete_requested_at"_s, nowUtcIso()},
                             {u"delete_delay_days"_s, 30}};
    co_await m_requests->from(accountProfilesTable).update(values).eq(u"id"_s, *uid);
}

QCoro::Task<> AccountsApi::sendPasswordResetEmail(QString email) {
    QString site =
        m_options.webSiteUrl.isEmpty() ? AppConfig::instance().webSiteUrl : m_options.webSiteUrl;
    // A base ending in one or more slashes would otherwise give a doubled slash before "welcome".
    while (site.endsWith(u'/'))
        site.chop(1);
    co_await service().client().auth().resetPasswordForEmail(email, site + u"/welcome"_s);
}

// Known codes get a fixed text. Others, including the empty code used for errors that carry none,
// get the general prefix followed by the given text.
QString AccountsApi::changeEmailMessage(const QString& code, const QString& text) {
    if (code == u"invalid_credentials"_s)
        return u"كلمة المرور غير صحيحة"_s;
    if (code == u"email_exists"_s || code == u"user_already_exists"_s)
        return u"البريد الإلكتروني مستخدم بالفعل"_s;
    return u"فشل في تغيير البريد الإلكتروني: "_s + text;
}

QCoro::Task<> AccountsApi::changeEmail(QString newEmail, QString password) {
    const auto user = service().client().auth().currentUser();
    if (!user)
        throw UserFacingError(changeEmailMessage(QString(), u"المستخدم غير مسجل الدخول"_s));
    QString code;
    QString failure;
    try {
        // Signing in again with the current address proves the password before the address is
        // changed; a wrong one arrives below as a BackendError whose code selects the message.
        co_await service().client().auth().signInWithPassword(user->email, password);
        supabase::UserAttributes attributes;
        attributes.email = newEmail;
        co_await service().client().auth().updateUser(attributes);
        co_return;
    } catch (const UserFacingError& e) {
        failure = e.message();
    } catch (const supabase::BackendError& e) {
        code = e.code;
        failure = e.message;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    throw UserFacingError(changeEmailMessage(code, failure));
}

// Maps the Arabic-Indic digits U+0660 to U+0669 to ASCII and drops whatever is not a digit of
// either kind: U+0663 becomes '3', and "12 34-56" becomes "123456".
QString AccountsApi::normalizeOtpCode(const QString& code) {
    QString out;
    for (QChar c : code) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            out += QChar(u'0' + (u - 0x0660));
        else if (u >= u'0' && u <= u'9')
            out += c;
    }
    return out;
}

QCoro::Task<> AccountsApi::verifyEmailChangeOtp(const QString& email, const QString& code) {
    const QString token = normalizeOtpCode(code);
    // The length is checked after normalizing, so spaces or dashes in a pasted code do not count.
    if (token.size() != 6)
        throw UserFacingError(u"الرمز يجب أن يتكون من 6 أرقام"_s);
    QString failure;
    try {
        supabase::VerifyOtpParams params;
        params.email = email.trimmed().toLower();
        params.token = token;
        params.type = supabase::OtpType::EmailChange;
        co_await service().client().auth().verifyOtp(params);
        co_return;
    } catch (const supabase::BackendError& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    throw UserFacingError(failure);
}

} // namespace halvio
