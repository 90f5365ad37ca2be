/*
 * Turns a caught failure, passed as an exception_ptr, into text for the account screens. Both
 * conversions rethrow the pointer and let the catch clauses sort it by type, so the order of those
 * clauses decides the wording. One gives the raw form with HTTP status and code; the other looks
 * for Arabic wording first and falls back to the raw form behind an Arabic prefix. The lookup
 * tables are built on first use and only read afterwards.
 */
#include "app/accounts/auth_error_text.h"

#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The auth service's error codes the screens word in Arabic.
const QHash<QString, QString>& authCodeTexts() {
    // Function-local static, so each call returns the same hash; callers compare an iterator from
    // one call with cend() from another, which holds only for one shared object.
    static const QHash<QString, QString> texts{
        {u"invalid_credentials"_s, u"البريد الإلكتروني أو كلمة المرور غير صحيحة"_s},
        {u"email_not_confirmed"_s,
         u"لم يتم تفعيل البريد الإلكتروني بعد. افتح رسالة التفعيل في بريدك أولاً."_s},
        {u"user_already_exists"_s, u"البريد الإلكتروني مستخدم بالفعل"_s},
        {u"email_exists"_s, u"البريد الإلكتروني مستخدم بالفعل"_s},
        {u"otp_expired"_s, u"رمز التحقق غير صحيح أو انتهت صلاحيته"_s},
        {u"over_request_rate_limit"_s, u"طلبات كثيرة في وقت قصير، حاول مرة أخرى بعد قليل."_s},
        {u"over_email_send_rate_limit"_s, u"طلبات كثيرة في وقت قصير، حاول مرة أخرى بعد قليل."_s},
        {u"weak_password"_s, u"كلمة المرور ضعيفة"_s},
        {u"refresh_token_not_found"_s, u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s},
        {u"refresh_token_already_used"_s, u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s},
        {u"session_not_found"_s, u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s},
    };
    return texts;
}

// The saved-account switch fails with these fixed texts; the switcher words them in Arabic.
const QHash<QString, QString>& switchTexts() {
    // Keys match whole and case-sensitive: a failure whose message differs by one character misses
    // the table and is shown in the "Exception:" form instead.
    static const QHash<QString, QString> texts{
        {u"Account not found"_s, u"الحساب غير موجود بين الحسابات المحفوظة"_s},
        {u"Tokens missing for this account"_s,
         u"بيانات الجلسة لهذا الحساب غير متوفرة، سجّل الدخول إليه مرة أخرى"_s},
        {u"Session expired, please login again"_s,
         u"انتهت صلاحية الجلسة، يرجى تسجيل الدخول مرة أخرى"_s},
        {u"Account switch did not complete correctly"_s,
         u"لم يكتمل التبديل إلى الحساب بشكل صحيح"_s},
    };
    return texts;
}

// One Arabic letter is enough. ASCII digits and common punctuation belong to no single script, so
// "404" gives false and "خطأ 404" gives true.
bool hasArabic(const QString& text) {
    for (QChar c : text) {
        if (c.script() == QChar::Script_Arabic)
            return true;
    }
    return false;
}

} // namespace

QString AuthErrorText::isolated(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}

QString AuthErrorText::of(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const UserFacingError& e) {
        return u"Exception: "_s + e.message();
    } catch (const supabase::BackendError& e) {
        if (e.status > 0) {
            QString text = e.message + u" (HTTP "_s + QString::number(e.status);
            if (!e.code.isEmpty())
                text += u", "_s + e.code;
            // With status 400 and code "weak_password" the text ends in " (HTTP 400,
            // weak_password)"; with an empty code it ends in " (HTTP 400)".
            return text + u")"_s;
        }
        return e.message;
    } catch (const std::exception& e) {
        return u"Exception: "_s + QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Reached by a null pointer, which throws nothing, and by exceptions that match none of the
    // typed clauses.
    return u"Exception"_s;
}

QString AuthErrorText::forUser(std::exception_ptr error) {
    const QString unexpected = u"حدث خطأ غير متوقع"_s;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const UserFacingError& e) {
        if (const auto it = switchTexts().constFind(e.message()); it != switchTexts().cend())
            return *it;
        // The account-state refusals keep their "Exception: " form; the Latin prefix is
        // isolated so it stays at the start of the Arabic line.
        return isolated(u"Exception:"_s) + u" "_s + e.message();
    } catch (const supabase::BackendError& e) {
        using Kind = supabase::BackendError::Kind;
        // Checked before the code table, so a connection failure gets the connectivity text
        // whatever code or message it carries.
        if (e.kind == Kind::Network || e.kind == Kind::Timeout)
            return u"تعذر الاتصال بالخادم. تحقق من اتصالك بالإنترنت وحاول مرة أخرى."_s;
        if (const auto it = authCodeTexts().constFind(e.code); it != authCodeTexts().cend())
            return *it;
        // Catches rate limits whose code is not in the table; the text is borrowed from the entry
        // for over_request_rate_limit, so that key has to stay there.
        if (e.status == 429)
            return authCodeTexts().value(u"over_request_rate_limit"_s);
        if (hasArabic(e.message))
            return e.message;
        // of() rethrows the same pointer inside this handler, which is allowed, and adds status
        // and code; the isolate keeps the Latin part in one piece after the Arabic prefix.
        return unexpected + u": "_s + isolated(of(error));
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        if (hasArabic(text))
            return text;
        return unexpected + u": "_s + isolated(text);
    } catch (...) {
    }
    return unexpected;
}

} // namespace halvio
