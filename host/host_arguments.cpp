/*
 * Turns raw arguments into text with a strict UTF-8 decoder; a null or undecodable argument
 * becomes an empty string but keeps its place in the list.
 */
#include "host/host_arguments.h"

#include <QStringDecoder>

namespace halvio {

QString HostArguments::utf8FromWide(const QByteArray& text) {
    if (text.isEmpty())
        return {};
    // Stateless, so a sequence cut off at the end counts as an error and is not held back for more
    // input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return {};
    return decoded;
}

QString HostArguments::utf8FromWide(const char* text) {
    if (!text)
        return {};
    return utf8FromWide(QByteArray(text));
}

QStringList HostArguments::commandLineArguments(int argc, const char* const* argv) {
    QStringList out;
    if (!argv)
        return out;
    for (int i = 1; i < argc; ++i)
        out.append(utf8FromWide(argv[i]));
    return out;
}

} // namespace halvio
