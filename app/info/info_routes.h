#pragma once

#include "app/core/route_table.h"
#include "app/core/session_services.h"

#include <QList>

namespace halvio {

class InfoApi;
class MessagesService;
class SettingsApi;

// What the information pages that call the backend are handed: the download counter, the
// support inbox, and the settings calls that prove a signed-in sender.
struct InfoServices {
    InfoApi* info = nullptr;
    MessagesService* messages = nullptr;
    SettingsApi* settings = nullptr;
};

// The information, download and support pages, every one open signed in or out but the
// product page. Each page built on `services` keeps them alive.
QList<RouteRow> infoRoutes(CurrentOf<InfoServices> services);

} // namespace halvio
