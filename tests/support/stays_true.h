#pragma once

#include <QDeadlineTimer>

#include <chrono>
#include <functional>

namespace halvio::test {

// The one "nothing else arrives" check: runs the event loop for `window` and returns false as
// soon as `condition` stops holding. A fixed wait used for anything else is a defect.
bool staysTrue(const std::function<bool()>& condition, std::chrono::milliseconds window);

// "Nothing else arrives, once what was already on its way has landed": true as soon as
// `read()` keeps one value for `window`, false when it still changes at `limit`. For the
// calls, pings or writes sent before a change that may still land after it.
template <typename Read>
bool settles(Read read, std::chrono::milliseconds window, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!deadline.hasExpired()) {
        const auto seen = read();
        if (staysTrue([&] { return read() == seen; }, window))
            return true;
    }
    return false;
}

} // namespace halvio::test
