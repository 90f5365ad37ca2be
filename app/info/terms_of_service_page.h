#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

// The terms of use: fixed sections, read only.
class TermsOfServicePage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit TermsOfServicePage(QWidget* parent = nullptr);
};

} // namespace halvio
