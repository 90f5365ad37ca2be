#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

struct SettingsScreens;

// The top hub of privacy, security and account management; also the page of the route
// "/security-privacy".
class SecurityPrivacyPage : public SettingsPageFrame {
    Q_OBJECT
public:
    // `screens`: the root's settings and security layer, which the pages read and change.
    explicit SecurityPrivacyPage(const SettingsScreens& screens, QWidget* parent = nullptr);

private:
    QWidget* _buildMenuCard(const QString& name, const QString& title, const QString& subtitle,
                            const QString& icon, const QColor& accent, std::function<void()> onTap);
};

} // namespace halvio
