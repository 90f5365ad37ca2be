#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

// The privacy policy: fixed sections, read only.
class PrivacyPolicyPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit PrivacyPolicyPage(QWidget* parent = nullptr);
};

} // namespace halvio
