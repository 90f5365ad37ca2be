#pragma once

#include <QUrl>

namespace halvio {

// Hands links of the main menu to the system (the default browser or the application that
// owns the scheme). The menu takes another opener in its options (tests record the links).
class MenuLinkOpener {
public:
    // True when the system took the link.
    static bool open(const QUrl& url);
};

} // namespace halvio
