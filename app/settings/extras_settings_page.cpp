/*
 * Has no behaviour of its own: it hands SettingsHubPage a title, an object name, rows and screens.
 */
#include "app/settings/extras_settings_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

ExtrasSettingsPage::ExtrasSettingsPage(SettingsScreens screens, QWidget* parent)
    : SettingsHubPage(u"أدوات إضافية"_s, u"extras_settings_page"_s, SettingsHubRows::extras(),
                      std::move(screens), parent) {}

} // namespace halvio
