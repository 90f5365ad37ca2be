#pragma once

#include <functional>

namespace halvio {

// Runs `fn` on the next turn of the application's event loop, never inside this call; with no
// application object (plain unit code) it runs at once.
//
// What is still queued when the application object goes (the loop never turns again after the
// last test or after exec() returned) runs as the application starts to go, so a coroutine
// waiting on it ends instead of staying suspended, and its frame freed, for ever.
void postToEventLoop(std::function<void()> fn);

// True from the moment the application object starts to go: what would start then (a request)
// is refused, so the calls run at exit only end work.
bool applicationIsGoing();

// Queued calls not run yet (for tests).
int postedToEventLoop();

} // namespace halvio
