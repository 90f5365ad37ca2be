#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvio::backend {

// Time-based one-time passwords (RFC 6238: HMAC-SHA1, 30 s steps, 6 digits) with base32
// secrets as authenticator apps read them.
class AuthTotp {
public:
    static constexpr qint64 stepSeconds = 30;

    // A fresh random secret of 20 bytes, base32 without padding (32 characters).
    static QString generateSecret();
    // The code of one time step (unix seconds / 30); empty when the secret is not base32.
    static QString code(const QString& base32Secret, qint64 step);
    // The step whose code equals `code` among now-1 .. now+1 steps, compared in constant time.
    static std::optional<qint64> match(const QString& base32Secret, const QString& code,
                                       qint64 unixSeconds);
    // otpauth://totp/<issuer>:<account>?secret=…&issuer=… with each part percent-encoded.
    static QString uri(const QString& issuer, const QString& account, const QString& secret);

    static QString base32Encode(const QByteArray& data);
    // Accepts upper or lower case, ignores spaces and padding; nullopt on other characters.
    static std::optional<QByteArray> base32Decode(const QString& text);
};

} // namespace halvio::backend
