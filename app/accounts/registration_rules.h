#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace halvio {

// The field rules of the registration wizard, kept apart from the widgets so every rule can be
// checked on its own. Each *Error function gives the message shown under the field, or none
// when the text is accepted.
class RegistrationRules {
public:
    // Longest accepted texts; a longer text (a paste of a whole file, say) gets a message
    // instead of reaching the backend.
    static constexpr int maxNameLength = 50;
    static constexpr int maxUsernameLength = 30;
    static constexpr int maxEmailLength = 254;
    static constexpr int maxPasswordLength = 128;

    // Letters of the ASCII range and of the Arabic blocks, and plain spaces; at least two
    // letters. Walks code points: anything outside the Basic Multilingual Plane fails.
    static bool isOnlyLettersOrSpaces(const QString& text);

    // Step 0; `second` picks the message of the second name.
    static std::optional<QString> nameError(const QString& text, bool second);
    // Step 1 local rule (before the availability query).
    static std::optional<QString> usernameError(const QString& text);
    // The three alternatives offered for a taken user name, in order.
    static QStringList usernameSuggestions(const QString& username);
    // Step 2.
    static std::optional<QString> emailError(const QString& text);
    static std::optional<QString> passwordError(double strength, const QString& password);
    static std::optional<QString> confirmPasswordError(const QString& password,
                                                       const QString& confirmation);

    // 0 to 1, summed from length, capitals, digits and symbols.
    static double passwordStrength(const QString& password);
    // The label under the strength bar.
    static QString strengthLabel(double strength);

    static int daysInMonth(int year, int month);

    // The wizard field a refused sign-up is about, by the auth service's error code: the step
    // holding it opens with the message under the field.
    enum class Field { None, Email, Username };
    static Field refusedField(const QString& code);
};

} // namespace halvio
