#pragma once

#include <functional>

namespace halvio {

// Runs `fn` on the next turn of the application's event loop, never inside this call; with no
// application object (plain unit code) it runs at once.
void postToEventLoop(std::function<void()> fn);

} // namespace halvio
