#pragma once

#include "app/core/route_table.h"

#include <QList>

#include <functional>

namespace halvio {

// The hashtag page's route ("/hashtag/:tag"); `page` builds the page of a well-formed tag.
QList<RouteRow> hashtagRoutes(std::function<QWidget*(const QString& tag)> page);

} // namespace halvio
