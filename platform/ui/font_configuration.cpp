#include "platform/ui/font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <thread>

namespace halvio {

namespace {

std::mutex g_readerMutex;
// Joined by the first wait, or at exit when nothing waited (a start that hands over and ends).
std::jthread g_reader;

} // namespace

void FontConfiguration::loadInBackground() {
    const std::lock_guard lock(g_readerMutex);
    if (!g_reader.joinable())
        g_reader = std::jthread([] { FcInit(); });
}

void FontConfiguration::waitLoaded() {
    const std::lock_guard lock(g_readerMutex);
    if (g_reader.joinable())
        g_reader.join();
}

} // namespace halvio
