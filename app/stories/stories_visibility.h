#pragma once

#include "platform/ui/notifier.h"

namespace halvio {

// Whether the stories bars are hidden; every bar of one root watches its flag, until the
// session ends.
class StoriesVisibility {
public:
    Notifier<bool> hidden{false};
    void hide() { hidden.set(true); }
};

} // namespace halvio
