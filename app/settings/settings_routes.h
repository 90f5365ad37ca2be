#pragma once

#include "app/core/route_table.h"
#include "app/core/session_services.h"
#include "app/settings/settings_screens.h"

#include <QList>

namespace halvio {

// The account-deletion request and the security and privacy page, open signed in or out. Each
// page built on `screens` keeps them alive.
QList<RouteRow> settingsRoutes(CurrentOf<SettingsScreens> screens);

} // namespace halvio
