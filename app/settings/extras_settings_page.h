#pragma once

#include "app/settings/settings_hub_page.h"

namespace halvio {

// The extras hub: archives, blocked users, visitors, hidden items, chat and sound settings.
class ExtrasSettingsPage : public SettingsHubPage {
    Q_OBJECT
public:
    explicit ExtrasSettingsPage(SettingsScreens screens = {}, QWidget* parent = nullptr);
};

} // namespace halvio
