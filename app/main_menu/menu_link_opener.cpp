#include "app/main_menu/menu_link_opener.h"

#include <QDesktopServices>

namespace halvio {

namespace {
MenuLinkOpener::Handler& handler() {
    static MenuLinkOpener::Handler h;
    return h;
}
} // namespace

bool MenuLinkOpener::open(const QUrl& url) {
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

MenuLinkOpener::Handler MenuLinkOpener::setHandler(Handler h) {
    return std::exchange(handler(), std::move(h));
}

} // namespace halvio
