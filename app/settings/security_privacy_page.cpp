/*
 * Builds a menu of three cards that lead to the privacy, security and account management pages.
 * The constructor hands _buildMenuCard the texts, an accent colour and a callback, and each
 * callback creates its page only when the card is clicked. The callbacks keep pointers copied from
 * `screens`, so the objects behind them must live as long as this page.
 */
#include "app/settings/security_privacy_page.h"

#include "app/core/app_theme.h"
#include "app/settings/account_management_page.h"
#include "app/settings/privacy_settings_page.h"
#include "app/settings/security_sub_page.h"
#include "app/settings/settings_list_tile.h"
#include "app/settings/settings_screens.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SecurityPrivacyPage::SecurityPrivacyPage(const SettingsScreens& screens, QWidget* parent)
    : SettingsPageFrame(u"الأمان والخصوصية"_s, u"security_privacy_page"_s, parent) {
    QVBoxLayout* col = content();
    // The callback copies the pointer it needs, because `screens` is a reference that may be gone
    // by the time of the click.
    col->addWidget(_buildMenuCard(u"security_privacy_settings"_s, u"إعدادات الخصوصية"_s,
                                  u"التحكم في من يمكنه رؤية ملفك ومعلوماتك"_s, u"privacy_tip"_s,
                                  QColor(0x8E, 0x24, 0xAA),
                                  [this, settings = screens.userSettings] {
                                      Navigator::of(this).push(new PrivacySettingsPage(
                                          PrivacySettingsPage::Options{.settings = settings}));
                                  }));
    // `security` is dereferenced on the click, so it must already be set in `screens` when this
    // page is built.
    col->addWidget(_buildMenuCard(u"security_security_settings"_s, u"إعدادات الأمان"_s,
                                  u"التحقق بخطوتين، تنبيهات الدخول، وإدارة الأجهزة"_s,
                                  u"security"_s, QColor(0x2E, 0x7D, 0x32),
                                  [this, security = screens.security] {
                                      Navigator::of(this).push(new SecuritySubPage(*security));
                                  }));
    col->addWidget(_buildMenuCard(
        u"security_account_management"_s, u"إدارة الحساب"_s,
        u"تحديث البريد، كلمة المرور، أو حذف الحساب"_s, u"manage_accounts"_s,
        QColor(0x15, 0x65, 0xC0), [this, api = screens.api, accounts = screens.accounts] {
            Navigator::of(this).push(new AccountManagementPage(*api, *accounts));
        }));
    col->addStretch(1);
}

QWidget* SecurityPrivacyPage::_buildMenuCard(const QString& name, const QString& title,
                                             const QString& subtitle, const QString& icon,
                                             const QColor& accent, std::function<void()> onTap) {
    // The empty icon name keeps the tile from making its own icon label, which leaves the leading
    // place free for the badge.
    auto* card = new SettingsListTile(title, subtitle, QString(), this);
    card->setObjectName(name);
    card->setFrameShape(QFrame::StyledPanel);
    auto* badge = new QLabel(card);
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    QColor tint = accent;
    tint.setAlphaF(0.1);
    // A radius of 24 on a 48 by 48 label draws a full circle, filled with the accent at a tenth of
    // its opacity.
    badge->setStyleSheet(u"background: %1; border-radius: 24px;"_s.arg(AppTheme::css(tint)));
    badge->setPixmap(Icons::icon(icon, accent, 26).pixmap(26, 26));
    // The cast holds because SettingsListTile installs a QHBoxLayout on itself; index 0 puts the
    // badge before the texts. Changing that layout's type would break this line.
    static_cast<QBoxLayout*>(card->layout())->insertWidget(0, badge);
    connect(card, &SettingsListTile::clicked, this, std::move(onTap));
    return card;
}

} // namespace halvio
