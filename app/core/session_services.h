#pragma once

#include <QWidget>

#include <functional>
#include <memory>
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

} // namespace halvio
