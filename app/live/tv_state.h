#pragma once

#include "platform/ui/notifier.h"

namespace halvio {

// The number behind the badge of the home page's TV button, 0 when made; nothing changes it.
// One per root.
class TvState {
public:
    Notifier<int>& count() { return m_count; }

private:
    Notifier<int> m_count{0};
};

} // namespace halvio
