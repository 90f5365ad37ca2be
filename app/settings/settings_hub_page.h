#pragma once

#include "app/settings/settings_hub_rows.h"
#include "app/settings/settings_page_frame.h"
#include "app/settings/settings_screens.h"

#include <QList>

namespace halvio {

// A hub of the settings: rows that each open their screen over it, nothing loaded or kept.
class SettingsHubPage : public SettingsPageFrame {
    Q_OBJECT
public:
    SettingsHubPage(const QString& title, const QString& objectName,
                    const QList<SettingsHubRows::Row>& rows, SettingsScreens screens,
                    QWidget* parent = nullptr);

private:
    SettingsScreens m_screens;
};

} // namespace halvio
