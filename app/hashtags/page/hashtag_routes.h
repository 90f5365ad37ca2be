#pragma once

#include "app/core/route_table.h"

#include <QList>

namespace halvio {

// The hashtag page's route ("/hashtag/:tag").
QList<RouteRow> hashtagRoutes();

// Hashtag taps in comments and post texts open the hashtag page; called once at start-up.
void installHashtagOpeners();

} // namespace halvio
