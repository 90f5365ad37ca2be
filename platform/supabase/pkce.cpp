/*
 * Makes the two halves of a PKCE exchange: a random hex verifier drawn from the system generator,
 * and the SHA-256 challenge derived from it.
 */
#include "platform/supabase/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace halvio::supabase {

QString Pkce::generateVerifier() {
    QString verifier;
    verifier.reserve(112);
    for (int i = 0; i < 56; ++i) {
        const quint32 value = QRandomGenerator::system()->generate();
        // Padding writes a low byte such as 0x7 as 07, so the length stays 112.
        verifier += QString::number(value & 0xFF, 16).rightJustified(2, u'0');
    }
    return verifier;
}

QString Pkce::challenge(const QString& verifier) {
    const QByteArray hash = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        hash.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace halvio::supabase
