/*
 * Decides whether the text typed into the registration fields is acceptable, and which field a
 * refused sign-up points to. The functions keep no state between calls; an empty optional means
 * accepted. The caller computes `passwordStrength` first and hands the result to `passwordError`
 * and `strengthLabel`, which apply their own thresholds to it.
 */
#include "app/accounts/registration_rules.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

bool isLetter(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0x0600 && c <= 0x06FF) ||
           (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Format characters include invisible ones such as the zero-width space U+200B, which `\s` in the
// e-mail pattern doesn't match.
bool hasControl(const QString& text) {
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

bool RegistrationRules::isOnlyLettersOrSpaces(const QString& text) {
    if (text.isEmpty())
        return false;
    // Spaces are accepted but not counted: "a b" passes with two letters, while "a " fails with
    // one.
    int letters = 0;
    for (char32_t c : text.toUcs4()) {
        if (c == U' ')
            continue;
        if (c > 0xFFFF || !isLetter(c))
            return false;
        ++letters;
    }
    return letters >= 2;
}

std::optional<QString> RegistrationRules::nameError(const QString& text, bool second) {
    const QString name = text.trimmed();
    // Length is tested first so that an overlong name gets its own message. An empty name falls
    // through to the letters message.
    if (name.size() > maxNameLength)
        return u"الاسم طويل جداً (50 حرفاً على الأكثر)"_s;
    if (!isOnlyLettersOrSpaces(name)) {
        return second ? u"يرجى إدخال اسم ثاني صحيح (حروف ومسافة فقط)"_s
                      : u"يرجى إدخال اسم أول صحيح (حروف ومسافة فقط)"_s;
    }
    return std::nullopt;
}

std::optional<QString> RegistrationRules::usernameError(const QString& text) {
    static const QRegularExpression allowed(u"^[a-zA-Z0-9_.]+$"_s);
    // Only this trimmed copy is checked; the caller still holds the text as typed. Trimming also
    // matters to the pattern, whose `$` would match before a final newline.
    const QString name = text.trimmed();
    if (name.size() < 4 || name.size() > maxUsernameLength || !allowed.match(name).hasMatch())
        return u"يرجى إدخال اسم مستخدم صالح (أحرف أو أرقام أو _ أو .)"_s;
    return std::nullopt;
}

QStringList RegistrationRules::usernameSuggestions(const QString& username) {
    return {username + u"_1"_s, username + u"_2"_s, username + u"2025"_s};
}

std::optional<QString> RegistrationRules::emailError(const QString& text) {
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    const QString email = text.trimmed();
    if (email.size() > maxEmailLength)
        return u"البريد الإلكتروني طويل جداً"_s;
    if (email.isEmpty() || hasControl(email) || !shape.match(email).hasMatch())
        return u"يرجى إدخال بريد إلكتروني صحيح (يجب أن يحتوي على @ و نطاق)"_s;
    return std::nullopt;
}

// `strength` must come from this same `password`, as it isn't recomputed here. The password is not
// trimmed, so spaces count towards its length.
std::optional<QString> RegistrationRules::passwordError(double strength, const QString& password) {
    if (password.size() > maxPasswordLength)
        return u"كلمة المرور طويلة جداً (128 حرفاً على الأكثر)"_s;
    if (strength < 0.6)
        return u"كلمة المرور ضعيفة. اجعلها أطول وأضف أرقام وحروف كبيرة ورموز."_s;
    return std::nullopt;
}

std::optional<QString> RegistrationRules::confirmPasswordError(const QString& password,
                                                               const QString& confirmation) {
    if (confirmation != password)
        return u"كلمتا المرور غير متطابقتين"_s;
    return std::nullopt;
}

double RegistrationRules::passwordStrength(const QString& password) {
    static const QString symbols = u"!@#$%^&*()_+-=[]{};:\"\\|,.<>/?"_s;
    // Counted in tenths so the sums compare exactly against the thresholds.
    int tenths = 0;
    if (password.size() >= 8)
        tenths += 3;
    if (password.size() >= 12)
        tenths += 2;
    bool upper = false, digit = false, symbol = false;
    for (QChar c : password) {
        const char16_t u = c.unicode();
        upper = upper || (u >= u'A' && u <= u'Z');
        digit = digit || (u >= u'0' && u <= u'9');
        // Characters outside the three groups, such as small or Arabic letters, add nothing beyond
        // length.
        symbol = symbol || symbols.contains(c);
    }
    // Hundredths are needed for the weights of 15. "Abcdefg1" gets 30 + 15 + 15 = 60, so 0.6,
    // which `passwordError` just accepts; twelve small letters reach only 50 and are refused. All
    // parts together make exactly 100.
    int hundredths = tenths * 10 + (upper ? 15 : 0) + (digit ? 15 : 0) + (symbol ? 20 : 0);
    return std::min(hundredths, 100) / 100.0;
}

// These limits differ from the 0.6 of `passwordError`: 0.5 and 0.65 are both labelled medium, but
// only the second is accepted.
QString RegistrationRules::strengthLabel(double strength) {
    if (strength < 0.4)
        return u"قوة كلمة المرور: ضعيفة"_s;
    if (strength < 0.7)
        return u"قوة كلمة المرور: متوسطة"_s;
    return u"قوة كلمة المرور: قوية"_s;
}

int RegistrationRules::daysInMonth(int year, int month) {
    // Leap years are covered: February gives 29 for 2024 and 28 for 2023. A month outside 1 to 12
    // makes the date invalid and the result 0.
    return QDate(year, month, 1).daysInMonth();
}

RegistrationRules::Field RegistrationRules::refusedField(const QString& code) {
    // The address is the only typed field the auth service checks itself (validation_failed
    // there means its form); the profile row's unique and reserved-name checks refuse the user
    // name when it was taken between the wizard's check and the sign-up.
    static const QStringList email = {u"user_already_exists"_s, u"email_exists"_s,
                                      u"email_address_invalid"_s, u"validation_failed"_s};
    static const QStringList username = {u"23505"_s, u"23514"_s};
    // Codes are compared exactly, including case. An unlisted or empty code ends as `None`,
    // leaving no field to attach the message to.
    if (email.contains(code))
        return Field::Email;
    if (username.contains(code))
        return Field::Username;
    return Field::None;
}

} // namespace halvio
