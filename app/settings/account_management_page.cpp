/*
 * Offers three tiles that lead to the e-mail, password and account deletion screens. Each tile is
 * made by _buildActionTile, which ties its click to one of the page's own methods. The page
 * changes nothing itself: it keeps references to the two API objects and hands them on, so both
 * must outlive it.
 */
#include "app/settings/account_management_page.h"

#include "app/core/screen_opener.h"
#include "app/settings/change_password_page.h"
#include "app/settings/delete_account_page.h"
#include "app/settings/settings_list_tile.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AccountManagementPage::AccountManagementPage(SettingsApi& api, AccountsApi& accounts,
                                             QWidget* parent)
    : SettingsPageFrame(u"إدارة الحساب"_s, u"account_management_page"_s, parent)
    , m_api(api)
    , m_accounts(accounts) {
    QVBoxLayout* col = content();
    col->addWidget(_buildActionTile(u"manage_change_email"_s, u"تغيير البريد الإلكتروني"_s,
                                    u"تحديث عنوان البريد الإلكتروني الخاص بك"_s,
                                    &AccountManagementPage::_changeEmail));
    col->addWidget(_buildActionTile(u"manage_change_password"_s, u"تغيير كلمة المرور"_s,
                                    u"تحديث كلمة المرور لحماية حسابك"_s,
                                    &AccountManagementPage::_changePassword));
    // The extra gap keeps the deletion tile away from the two ordinary ones.
    col->addSpacing(24);
    col->addWidget(_buildActionTile(u"manage_delete_account"_s, u"حذف الحساب نهائياً"_s,
                                    u"حذف حسابك وجميع بياناتك نهائياً"_s,
                                    &AccountManagementPage::_deleteAccount, true));
    col->addStretch(1);
}

// Takes the handler as a pointer to a member, so it can be connected directly with the page as
// receiver, and the connection ends with the page. The object name is set apart from the visible
// title, so a change of wording leaves it alone.
SettingsListTile* AccountManagementPage::_buildActionTile(const QString& name, const QString& title,
                                                          const QString& subtitle,
                                                          void (AccountManagementPage::*onTap)(),
                                                          bool isDanger) {
    auto* tile = new SettingsListTile(title, subtitle, QString(), this);
    tile->setObjectName(name);
    tile->setFrameShape(QFrame::StyledPanel);
    tile->setDanger(isDanger);
    connect(tile, &SettingsListTile::clicked, this, onTap);
    return tile;
}

// The opener returns a coroutine, while a click handler returns nothing, so spawn takes it over.
void AccountManagementPage::_changeEmail() {
    spawn(ScreenOpener::of(this).changeEmail(this), u"e-mail change"_s);
}

void AccountManagementPage::_changePassword() {
    Navigator::of(this).push(new ChangePasswordPage(m_api));
}

// Passes the API by pointer and the accounts by reference, as the named options expect.
void AccountManagementPage::_deleteAccount() {
    Navigator::of(this).push(new DeleteAccountPage({.api = &m_api, .accounts = m_accounts}));
}

} // namespace halvio
