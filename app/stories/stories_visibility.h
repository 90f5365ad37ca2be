#pragma once

#include "platform/ui/notifier.h"

namespace halvio {

// Whether the stories bars are hidden; every bar watches the one flag, until the next start.
class StoriesVisibility {
public:
    static StoriesVisibility& instance();

    Notifier<bool> hidden{false};
    void hide() { hidden.set(true); }

private:
    StoriesVisibility() = default;
};

} // namespace halvio
