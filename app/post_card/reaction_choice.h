#pragma once

#include "app/reactions/reaction_type.h"
#include "platform/ui/page_result.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace halvio {

// Opens `route` (a modal route holding `strip`, with an `openOver(context)`) and waits for the
// kind the strip's `selected` signal reports; none when the route closes any other way.
template <typename Route, typename Strip>
QCoro::Task<std::optional<ReactionType>> awaitReactionChoice(Route* route, Strip* strip,
                                                             QWidget* context) {
    QPointer<Route> guard(route);
    QObject::connect(strip, &Strip::selected, route, [guard](ReactionType kind) {
        if (guard)
            guard->close(QVariant::fromValue(static_cast<int>(kind)));
    });
    const PageResult result = route->result();
    route->openOver(context);
    const QVariant chosen = co_await result;
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return static_cast<ReactionType>(chosen.toInt());
}

} // namespace halvio
