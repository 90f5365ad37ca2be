/*
 * Draws random tokens and codes with libsodium, hashes text with SHA-256 and compares secrets in a
 * time that does not show where they differ. The methods are static and share no state. The two
 * that draw random data start libsodium first, which may be repeated, and return an empty string
 * when it cannot start.
 */
#include "backend/server/auth_secrets.h"

#include <QCryptographicHash>

#include <sodium.h>

namespace halvio::backend {

// The length follows from the byte count: 32 bytes give 43 characters, 24 give 32.
QString AuthSecrets::randomToken(int bytes) {
    if (sodium_init() < 0)
        return {};
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AuthSecrets::sixDigitCode() {
    if (sodium_init() < 0)
        return {};
    // The draw is even over 0 to 999999; a draw of 42 becomes "000042".
    return QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
}

QString AuthSecrets::sha256Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool AuthSecrets::equal(const QByteArray& a, const QByteArray& b) {
    // Unequal lengths end early, so timing can show the length but not the content.
    if (a.size() != b.size())
        return false;
    return a.isEmpty() || sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool AuthSecrets::pkceMatches(const QString& verifier, const QString& challenge,
                              const QString& method) {
    // RFC 7636: 43 to 128 characters from the unreserved set.
    if (verifier.size() < 43 || verifier.size() > 128 || challenge.isEmpty())
        return false;
    for (const QChar c : verifier) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                        QStringLiteral("-._~").contains(c);
        if (!ok)
            return false;
    }
    // The verifier is plain ASCII by now, so toLatin1 loses nothing. A method other than these two
    // matches nothing.
    QByteArray expected;
    if (method.compare(QLatin1String("s256"), Qt::CaseInsensitive) == 0)
        expected = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    else if (method == QLatin1String("plain"))
        expected = verifier.toLatin1();
    else
        return false;
    return equal(expected, challenge.toLatin1());
}

} // namespace halvio::backend
