#pragma once

#include <QString>

namespace halvio {

// Display-time repair of texts whose UTF-8 bytes were read one byte per character on their way
// (Arabic arriving as "Ø§Ù..." pairs). Nothing is written back; valid text comes back unchanged.
class TextEncodingUtils {
public:
    // More mis-decoding marks (Ã Â Ø Ù â € ™ œ U+FFFD) than Arabic letters, and at least two.
    static bool looksLikeUtf8Mojibake(const QString& text);
    // The re-read text when it has fewer marks and no fewer Arabic letters (or more letters and
    // no more marks); otherwise `text` itself.
    static QString fixUtf8Mojibake(const QString& text);
};

} // namespace halvio
