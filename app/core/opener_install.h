#pragma once

#include "app/core/core_logging.h"

#include <functional>
#include <utility>

namespace halvio {

// Puts an opener into its slot of a screen's services. Each opener has one installer: a second
// install would replace the first and drop what it carries (its on-created callback, its
// route), so the first stays and the second is logged as an error the screen walk fails on.
template <typename Signature, typename F>
void installOpener(std::function<Signature>& slot, F&& opener, const char* name) {
    if (slot) {
        qCWarning(lcService) << "opener installed twice, the second ignored:" << name;
        return;
    }
    slot = std::forward<F>(opener);
}

} // namespace halvio
