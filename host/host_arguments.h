#pragma once

#include <QByteArray>
#include <QStringList>

namespace halvio {

// The program's command line as the application receives it: every argument after the
// program's name, decoded as UTF-8; one that is not valid UTF-8 stands as an empty text at
// its place, so the later ones keep their positions.
class HostArguments {
public:
    static QStringList commandLineArguments(int argc, const char* const* argv);
    // Empty for none, an empty text, or bytes that are not valid UTF-8.
    static QString utf8FromWide(const char* text);
    static QString utf8FromWide(const QByteArray& text);
};

} // namespace halvio
