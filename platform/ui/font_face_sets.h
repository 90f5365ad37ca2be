#pragma once

#include <fontconfig/fontconfig.h>

namespace halvio {

// What fontconfig answers from: a configuration and its sets of faces. Qt adds an application's
// face to the application set in place, so the counts are part of it. Answers kept against one
// are given again only while the configuration's faces compare equal.
struct FontFaceSets {
    FcConfig* config = nullptr;
    FcFontSet* system = nullptr;
    int systemCount = 0;
    FcFontSet* application = nullptr;
    int applicationCount = 0;

    static FontFaceSets of(FcConfig* config);
    bool operator==(const FontFaceSets&) const = default;
};

} // namespace halvio
