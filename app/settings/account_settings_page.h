#pragma once

#include "app/settings/settings_hub_page.h"

namespace halvio {

// The account's hub: profile information, verification, saved items.
class AccountSettingsPage : public SettingsHubPage {
    Q_OBJECT
public:
    explicit AccountSettingsPage(SettingsScreens screens = {}, QWidget* parent = nullptr);
};

} // namespace halvio
