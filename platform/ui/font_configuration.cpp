#include "platform/ui/font_configuration.h"

#include "platform/async/side_thread.h"

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>

namespace halvio {

namespace {

std::mutex g_readerMutex;
// Set once the read is done; waited on instead of the thread's end, which comes later.
std::atomic<bool> g_loaded{false};
// Joined at exit.
SideThread g_reader;

} // namespace

void FontConfiguration::loadInBackground() {
    const std::lock_guard lock(g_readerMutex);
    if (!g_reader.joinable())
        g_reader = SideThread([] {
            FcInit();
            g_loaded.store(true, std::memory_order_release);
            g_loaded.notify_all();
        });
}

void FontConfiguration::waitLoaded() {
    {
        const std::lock_guard lock(g_readerMutex);
        if (!g_reader.joinable())
            return;
    }
    g_loaded.wait(false, std::memory_order_acquire);
}

} // namespace halvio
