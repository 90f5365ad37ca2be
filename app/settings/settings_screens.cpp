/*
 * Opens a screen from its builder; an empty builder and one that returns null both end at the
 * not-available page.
 */
#include "app/settings/settings_screens.h"

#include "app/core/screen_opener.h"
#include "platform/ui/navigator.h"

namespace halvio {

void SettingsScreens::open(QWidget* from, const Builder& builder, const QString& title) {
    QWidget* page = builder ? builder() : nullptr;
    if (!page) {
        ScreenOpener::showNotAvailable(from, title);
        return;
    }
    Navigator::of(from).push(page);
}

} // namespace halvio
