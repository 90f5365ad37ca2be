#pragma once

#include <QWidget>
#include <functional>

namespace halvio {

// Builds one of the post card's rows (statistics, actions) for a full-screen media page; the
// page owns what it returns.
using MediaBarBuilder = std::function<QWidget*(QWidget* parent)>;

} // namespace halvio
