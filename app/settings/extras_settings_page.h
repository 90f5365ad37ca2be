#pragma once

#include "app/settings/settings_page_frame.h"
#include "app/settings/settings_screens.h"

namespace halvio {

// A hub of the settings: rows that each open their screen over it, nothing loaded or kept.
class ExtrasSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit ExtrasSettingsPage(SettingsScreens screens = {}, QWidget* parent = nullptr);

private:
    SettingsScreens m_screens;
};

} // namespace halvio
