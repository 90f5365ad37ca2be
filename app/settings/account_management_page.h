#pragma once

#include "app/settings/settings_page_frame.h"

namespace halvio {

class AccountsApi;
class SettingsApi;
class SettingsListTile;

// The hub of the credential screens: e-mail change, password change, and (set apart, red)
// deleting the account. The opened screens do their own checks.
class AccountManagementPage : public SettingsPageFrame {
    Q_OBJECT
public:
    // `api`, `accounts`: the root's, which the opened screens check and change through.
    AccountManagementPage(SettingsApi& api, AccountsApi& accounts, QWidget* parent = nullptr);

    void _changeEmail();
    void _changePassword();
    void _deleteAccount();

private:
    SettingsListTile* _buildActionTile(const QString& name, const QString& title,
                                       const QString& subtitle,
                                       void (AccountManagementPage::*onTap)(),
                                       bool isDanger = false);

    SettingsApi& m_api;
    AccountsApi& m_accounts;
};

} // namespace halvio
