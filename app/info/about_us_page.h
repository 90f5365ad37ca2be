#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

// Who makes the product and why: fixed sections, read only.
class AboutUsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit AboutUsPage(QWidget* parent = nullptr);
};

} // namespace halvio
