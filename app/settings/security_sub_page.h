#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

// The four account-security screens: two-factor, sign-in alerts, suspicious activity, devices.
class SecuritySubPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit SecuritySubPage(QWidget* parent = nullptr);
};

} // namespace halvio
