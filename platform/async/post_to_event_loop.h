#pragma once

#include <functional>

class QObject;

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

// Deletes a process-wide object as the application object starts to go, after the queued calls
// above have run, last registered first. A network manager runs a thread of its own: left for the
// process's end, that thread can still deliver an event while the application object goes, and
// it reads a null application. Call from the main thread; returns the object.
void deleteQObjectWhenApplicationGoes(QObject* object);

template <class T> T* deleteWhenApplicationGoes(T* object) {
    deleteQObjectWhenApplicationGoes(object);
    return object;
}

// Queued calls not run yet (for tests).
int postedToEventLoop();

} // namespace halvio
