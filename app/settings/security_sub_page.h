#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

class SecurityService;

// The four account-security screens: two-factor, sign-in alerts, suspicious activity, devices.
class SecuritySubPage : public SettingsPageFrame {
    Q_OBJECT
public:
    // `security`: the root's account-security layer, which the screens read and change.
    explicit SecuritySubPage(SecurityService& security, QWidget* parent = nullptr);
};

} // namespace halvio
