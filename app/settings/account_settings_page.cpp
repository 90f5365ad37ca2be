#include "app/settings/account_settings_page.h"

#include "app/settings/settings_hub_rows.h"
#include "app/settings/settings_list_tile.h"
#include "app/settings/settings_section.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AccountSettingsPage::AccountSettingsPage(SettingsScreens screens, QWidget* parent)
    : SettingsPageFrame(u"الملف الشخصي"_s, u"account_settings_page"_s, parent)
    , m_screens(std::move(screens)) {
    auto* panel = new SettingsSection(QString(), QString(), {}, this);
    for (const SettingsHubRows::Row& row : SettingsHubRows::account()) {
        auto* tile = new SettingsListTile(row.title, row.subtitle, QString(), panel);
        tile->setObjectName(row.objectName);
        connect(tile, &SettingsListTile::clicked, this,
                [this, open = row.open] { open(this, m_screens); });
        panel->addRow(tile);
    }
    content()->addWidget(panel);
    content()->addStretch(1);
}

} // namespace halvio
