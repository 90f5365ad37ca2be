/*
 * Passes a menu link to the desktop's handler for its scheme.
 */
#include "app/main_menu/menu_link_opener.h"

#include <QDesktopServices>

namespace halvio {

bool MenuLinkOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace halvio
