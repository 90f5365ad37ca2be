#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio::supabase {

enum class AuthFlowType { Implicit, Pkce };

enum class SignOutScope { Global, Local, Others };

// Kinds of one-time codes and e-mail links.
enum class OtpType { Signup, Invite, Magiclink, Recovery, EmailChange, Email, Sms, PhoneChange };
QString toString(OtpType type);

struct SignUpOptions {
    QJsonObject data{}; // user metadata
    QString emailRedirectTo{};
    QString captchaToken{};
};

struct SignInWithOtpOptions {
    bool shouldCreateUser = true;
    QJsonObject data{};
    QString emailRedirectTo{};
    QString captchaToken{};
};

struct VerifyOtpParams {
    QString email{};
    QString phone{};
    QString token{};
    QString tokenHash{}; // instead of email/phone + token
    OtpType type = OtpType::Email;
    QString redirectTo{};
    QString captchaToken{};
};

struct ResendParams {
    OtpType type = OtpType::Signup; // Signup or EmailChange
    QString email{};
    QString emailRedirectTo{};
    QString captchaToken{};
};

// Fields of `updateUser`; unset fields are not sent.
struct UserAttributes {
    std::optional<QString> email{};
    std::optional<QString> phone{};
    std::optional<QString> password{};
    std::optional<QString> nonce{};
    std::optional<QString> currentPassword{};
    std::optional<QJsonObject> data{};
};

} // namespace halvio::supabase
