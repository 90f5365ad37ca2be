#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

class UserSettingsApi;

// The top hub of privacy, security and account management; also the page of the route
// "/security-privacy".
class SecurityPrivacyPage : public SettingsPageFrame {
    Q_OBJECT
public:
    // `settings`: the root's, which the privacy page reads and writes.
    explicit SecurityPrivacyPage(UserSettingsApi& settings, QWidget* parent = nullptr);

private:
    QWidget* _buildMenuCard(const QString& name, const QString& title, const QString& subtitle,
                            const QString& icon, const QColor& accent, std::function<void()> onTap);
};

} // namespace halvio
