#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

// The values and mission of the product: fixed sections, read only.
class ValuesMissionPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit ValuesMissionPage(QWidget* parent = nullptr);
};

} // namespace halvio
