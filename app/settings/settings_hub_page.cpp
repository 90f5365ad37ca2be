/*
 * Turns a list of rows into clickable tiles inside one untitled section, each tile running its
 * row's `open` with this page and its screens.
 */
#include "app/settings/settings_hub_page.h"

#include "app/settings/settings_list_tile.h"
#include "app/settings/settings_section.h"

#include <QVBoxLayout>

namespace halvio {

SettingsHubPage::SettingsHubPage(const QString& title, const QString& objectName,
                                 const QList<SettingsHubRows::Row>& rows, SettingsScreens screens,
                                 QWidget* parent)
    : SettingsPageFrame(title, objectName, parent)
    , m_screens(std::move(screens)) {
    auto* panel = new SettingsSection(QString(), QString(), {}, this);
    for (const SettingsHubRows::Row& row : rows) {
        auto* tile = new SettingsListTile(row.title, row.subtitle, QString(), panel);
        tile->setObjectName(row.objectName);
        // `open` is copied because `rows` may be gone by the click, whereas `screens` is kept as a
        // member for the page's lifetime.
        connect(tile, &SettingsListTile::clicked, this,
                [this, open = row.open] { open(this, m_screens); });
        panel->addRow(tile);
    }
    content()->addWidget(panel);
    content()->addStretch(1);
}

} // namespace halvio
