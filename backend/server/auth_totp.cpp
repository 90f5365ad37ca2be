/*
 * Creates and checks six-digit time-based codes from base32 secrets. match() turns a clock time
 * into a step number and asks code() for each candidate step; code() decodes the secret and
 * computes the HMAC. Nothing is stored here, so remembering a step that was already used is up to
 * the caller, who gets it from match().
 */
#include "backend/server/auth_totp.h"

#include <QMessageAuthenticationCode>
#include <QUrl>

#include <sodium.h>

namespace halvio::backend {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
}

// Takes five bits at a time from the top of the pending ones. The byte 0x66 gives 01100 (M), then
// the remaining 110 is filled up to 11000 (Y), so the text is "MY".
QString AuthTotp::base32Encode(const QByteArray& data) {
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (const char c : data) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            out.append(QLatin1Char(kAlphabet[(buffer >> (bits - 5)) & 31]));
            bits -= 5;
        }
    }
    if (bits > 0)
        out.append(QLatin1Char(kAlphabet[(buffer << (5 - bits)) & 31]));
    return out;
}

std::optional<QByteArray> AuthTotp::base32Decode(const QString& text) {
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('='))
            continue;
        const char c = ch.toUpper().toLatin1();
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= '2' && c <= '7')
            v = c - '2' + 26;
        else
            return std::nullopt;
        buffer = (buffer << 5) | quint32(v);
        bits += 5;
        if (bits >= 8) {
            out.append(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    // Fewer than eight leftover bits are dropped: "MY" holds ten bits and gives the single byte
    // 0x66. Empty text gives an empty array, not nullopt.
    return out;
}

QString AuthTotp::generateSecret() {
    // sodium_init() returns 1 when it has already run, so only a negative value is a failure. The
    // caller then gets an empty secret.
    if (sodium_init() < 0)
        return {};
    QByteArray raw(20, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return base32Encode(raw);
}

QString AuthTotp::code(const QString& base32Secret, qint64 step) {
    const auto key = base32Decode(base32Secret);
    if (!key || key->isEmpty())
        return {};
    QByteArray counter(8, '\0');
    // The step is written as a big-endian 64-bit counter, lowest byte last.
    for (int i = 7; i >= 0; --i) {
        counter[i] = char(step & 0xff);
        step >>= 8;
    }
    const QByteArray mac =
        QMessageAuthenticationCode::hash(counter, *key, QCryptographicHash::Sha1);
    // The offset is 0 to 15, so the four bytes read end at index 18 at most, within the 20-byte
    // SHA-1 result.
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    const quint32 bin = (quint32(quint8(mac[offset]) & 0x7f) << 24) |
                        (quint32(quint8(mac[offset + 1])) << 16) |
                        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    // Zero padding keeps six digits: a remainder of 42 becomes "000042".
    return QStringLiteral("%1").arg(bin % 1000000, 6, 10, QLatin1Char('0'));
}

std::optional<qint64> AuthTotp::match(const QString& base32Secret, const QString& code,
                                      qint64 unixSeconds) {
    if (code.size() != 6)
        return std::nullopt;
    const QByteArray given = code.toLatin1();
    // At 59 seconds this is step 1, so steps 0, 1 and 2 are tried.
    const qint64 now = unixSeconds / stepSeconds;
    std::optional<qint64> found;
    // Every candidate is compared, so the timing does not tell which step matched.
    for (qint64 step = now - 1; step <= now + 1; ++step) {
        const QByteArray expected = AuthTotp::code(base32Secret, step).toLatin1();
        // The size test comes first because an unusable secret yields an empty code, and
        // sodium_memcmp() would read past its end.
        if (expected.size() == given.size() &&
            sodium_memcmp(expected.constData(), given.constData(), size_t(given.size())) == 0 &&
            !found)
            found = step;
    }
    return found;
}

QString AuthTotp::uri(const QString& issuer, const QString& account, const QString& secret) {
    const auto enc = [](const QString& s) {
        return QString::fromLatin1(QUrl::toPercentEncoding(s, QByteArrayLiteral("@")));
    };
    return QStringLiteral("otpauth://totp/") + enc(issuer) + QLatin1Char(':') + enc(account) +
           QStringLiteral("?secret=") + secret + QStringLiteral("&issuer=") + enc(issuer);
}

} // namespace halvio::backend
