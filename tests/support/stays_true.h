#pragma once

#include <chrono>
#include <functional>

namespace halvio::test {

// The one "nothing else arrives" check: runs the event loop for `window` and returns false as
// soon as `condition` stops holding. A fixed wait used for anything else is a defect.
bool staysTrue(const std::function<bool()>& condition, std::chrono::milliseconds window);

} // namespace halvio::test
