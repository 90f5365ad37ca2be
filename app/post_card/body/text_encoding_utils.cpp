#include "app/post_card/body/text_encoding_utils.h"

#include <QStringDecoder>

namespace halvio {

namespace {

// Every character of both sets lies in the basic plane, so counting code units counts them.
bool isMojibakeMarker(QChar c) {
    switch (c.unicode()) {
    case 0x00C3: // Ã
    case 0x00C2: // Â
    case 0x00D8: // Ø
    case 0x00D9: // Ù
    case 0x00E2: // â
    case 0x20AC: // €
    case 0x2122: // ™
    case 0x0153: // œ
    case 0xFFFD: // replacement character
        return true;
    default:
        return false;
    }
}

int countMojibakeMarkers(const QString& text) {
    int n = 0;
    for (const QChar c : text)
        n += isMojibakeMarker(c) ? 1 : 0;
    return n;
}

int countArabicLetters(const QString& text) {
    int n = 0;
    for (const QChar c : text)
        n += (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) ? 1 : 0;
    return n;
}

} // namespace

bool TextEncodingUtils::looksLikeUtf8Mojibake(const QString& text) {
    if (text.isEmpty())
        return false;
    const int markers = countMojibakeMarkers(text);
    if (markers < 2)
        return false;
    return countArabicLetters(text) < markers;
}

QString TextEncodingUtils::fixUtf8Mojibake(const QString& text) {
    if (text.isEmpty() || !looksLikeUtf8Mojibake(text))
        return text;

    // Back to the bytes, one per character: a character above U+00FF was never one byte.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return text;
        bytes.append(char(c.unicode()));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString repaired = decoder.decode(bytes);
    if (decoder.hasError())
        return text;

    const int markersBefore = countMojibakeMarkers(text);
    const int markersAfter = countMojibakeMarkers(repaired);
    const int arabicBefore = countArabicLetters(text);
    const int arabicAfter = countArabicLetters(repaired);
    if (markersAfter < markersBefore && arabicAfter >= arabicBefore)
        return repaired;
    if (arabicAfter > arabicBefore && markersAfter <= markersBefore)
        return repaired;
    return text;
}

} // namespace halvio
