/*
 * Builds a page of four tiles, each opening one account-security screen made from the same
 * SecurityService. A local table pairs the texts of a tile with a function that creates its
 * screen, and one loop turns the entries into tiles. Screens are created on the click, so each
 * opening gets a fresh one.
 */
#include "app/settings/security_sub_page.h"

#include "app/core/screen_opener.h"
#include "app/security/security_service.h"
#include "app/settings/device_management_page.h"
#include "app/settings/login_alerts_page.h"
#include "app/settings/settings_list_tile.h"
#include "app/settings/settings_section.h"
#include "app/settings/suspicious_activity_page.h"
#include "app/settings/two_factor_auth_page.h"
#include "platform/ui/navigator.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

struct Item {
    QString name;
    QString title;
    QString subtitle;
    std::function<QWidget*()> build;
};

} // namespace

SecuritySubPage::SecuritySubPage(SecurityService& security, QWidget* parent)
    : SettingsPageFrame(u"إعدادات الأمان"_s, u"security_sub_page"_s, parent) {
    // Each builder captures the address of the service, which must therefore outlive this page.
    // The two-factor screen takes the service's client, the others the service itself.
    const QList<Item> items{
        {u"security_two_factor"_s, u"التحقق بخطوتين"_s,
         u"حماية إضافية عن طريق طلب رمز عند تسجيل الدخول"_s,
         [s = &security] { return new TwoFactorAuthPage(s->client()); }},
        {u"security_login_alerts"_s, u"تنبيهات تسجيل الدخول"_s,
         u"تلقي إشعارات عند تسجيل الدخول من أجهزة غير معروفة"_s,
         [s = &security] { return new LoginAlertsPage(*s); }},
        {u"security_suspicious"_s, u"تنبيهات النشاط المشبوه"_s,
         u"مراجعة الأنشطة غير المعتادة وتأمين حسابك"_s,
         [s = &security] { return new SuspiciousActivityPage(*s); }},
        {u"security_devices"_s, u"إدارة الأجهزة"_s,
         u"عرض الأجهزة التي سجلت الدخول منها وتسجيل الخروج عن بعد"_s,
         [s = &security] { return new DeviceManagementPage(*s); }},
    };
    for (const Item& item : items) {
        auto* tile = new SettingsListTile(item.title, item.subtitle, QString(), this);
        tile->setObjectName(item.name);
        tile->setFrameShape(QFrame::StyledPanel);
        // `item` is captured by value because the table is local to the constructor and is gone
        // when a click arrives.
        connect(tile, &SettingsListTile::clicked, this, [this, item] {
            // Calling an empty std::function throws, so it is tested first; an empty builder and
            // one that returns null both end in the message below.
            QWidget* page = item.build ? item.build() : nullptr;
            if (page)
                Navigator::of(this).push(page);
            else
                ScreenOpener::showNotAvailable(this, item.title);
        });
        content()->addWidget(tile);
    }
    content()->addStretch(1);
}

} // namespace halvio
