#pragma once

#include "app/core/route_table.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace halvio {

// What an area's route list builds its pages on: the current session's services of that area,
// read when a page is built. The pointer shares the session root's lifetime, so a page that
// keeps it (keepAliveWith) keeps the root, and no request of the page reads the next session.
template <typename T> using CurrentOf = std::function<std::shared_ptr<T>()>;

// `value` (a bundle of pointers into `owner`) as a pointer that keeps `owner` alive.
template <typename T> std::shared_ptr<T> heldBy(std::shared_ptr<const void> owner, T value) {
    return std::shared_ptr<T>(new T(std::move(value)),
                              [owner = std::move(owner)](T* held) { delete held; });
}

// Keeps `owner` alive as long as `page`; returns the page.
QWidget* keepAliveWith(QWidget* page, std::shared_ptr<const void> owner);

// A route row whose page `build` makes on the current bundle, which the page keeps alive.
template <typename T>
RouteRow rowOn(CurrentOf<T> current, Route id, const QString& pattern,
               std::type_identity_t<std::function<QWidget*(const RouteState&, T&)>> build,
               bool isPublic = false) {
    return RouteRow{id, pattern,
                    [current = std::move(current), build = std::move(build)](const RouteState& s) {
                        const std::shared_ptr<T> bundle = current();
                        return keepAliveWith(build(s, *bundle), bundle);
                    },
                    isPublic};
}

} // namespace halvio
