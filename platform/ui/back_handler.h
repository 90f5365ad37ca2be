#pragma once

namespace halvio {

// A pushed page that handles going back itself (a step page steps back first). The navigator
// asks it before popping it; true means it took care of it.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    virtual bool handleBack() = 0;
};

} // namespace halvio
