/*
 * Supplies SettingsHubPage with the title, object name, account rows and screens; the base does
 * the rest.
 */
#include "app/settings/account_settings_page.h"

using namespace Qt::StringLiterals;

namespace halvio {

AccountSettingsPage::AccountSettingsPage(SettingsScreens screens, QWidget* parent)
    : SettingsHubPage(u"الملف الشخصي"_s, u"account_settings_page"_s, SettingsHubRows::account(),
                      std::move(screens), parent) {}

} // namespace halvio
