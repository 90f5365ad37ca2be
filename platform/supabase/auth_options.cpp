/*
 * Maps each one-time code type to the string the auth service expects.
 */
#include "platform/supabase/auth_options.h"

namespace halvio::supabase {

using namespace Qt::StringLiterals;

QString toString(OtpType type) {
    switch (type) {
    case OtpType::Signup:
        return u"signup"_s;
    case OtpType::Invite:
        return u"invite"_s;
    case OtpType::Magiclink:
        return u"magiclink"_s;
    case OtpType::Recovery:
        return u"recovery"_s;
    case OtpType::EmailChange:
        return u"email_change"_s;
    case OtpType::Email:
        return u"email"_s;
    case OtpType::Sms:
        return u"sms"_s;
    case OtpType::PhoneChange:
        return u"phone_change"_s;
    }
    // Reached only by a value outside the enumerators. With no default label, compilers can warn
    // when a new enumerator lacks a case.
    return {};
}

} // namespace halvio::supabase
