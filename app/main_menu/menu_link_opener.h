#pragma once

#include <QUrl>
#include <functional>

namespace halvio {

// Hands links of the main menu to the system (the default browser or the application that
// owns the scheme). Tests put a recorder in place of the system.
class MenuLinkOpener {
public:
    using Handler = std::function<bool(const QUrl&)>;

    // True when the system took the link.
    static bool open(const QUrl& url);
    // Replaces the system handler; an empty handler puts the system back. Returns the old one.
    static Handler setHandler(Handler handler);
};

} // namespace halvio
