#include "platform/ui/font_configuration.h"

#include "platform/async/side_thread.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace halvio {

namespace {

std::mutex g_readerMutex;
// Set once the read is done; waited on instead of the thread's end, which comes later.
std::atomic<bool> g_loaded{false};
// Joined at exit.
SideThread g_reader;
// The reader's own calls into fontconfig never wait for it.
thread_local bool t_reading = false;

using Init = FcBool (*)();

Init fontconfigInit() {
    static const Init original = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "FcInit"));
    return original;
}

} // namespace

FcConfig* FontConfiguration::make(const char* rules) {
    FcConfig* config = FcInitLoadConfig();
    if (!config)
        return nullptr;
    // Rules that do not parse leave the system's configuration as it is.
    if (rules)
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules), FcTrue);
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

void FontConfiguration::loadInBackground(const char* rules) {
    const std::lock_guard lock(g_readerMutex);
    if (!g_reader.joinable())
        g_reader = SideThread([rules] {
            t_reading = true;
            if (FcConfig* config = make(rules)) {
                FcConfigSetCurrent(config);
                FcConfigDestroy(config);
            } else if (const Init init = fontconfigInit()) {
                init();
            }
            g_loaded.store(true, std::memory_order_release);
            g_loaded.notify_all();
        });
}

void FontConfiguration::waitLoaded() {
    if (g_loaded.load(std::memory_order_acquire) || t_reading)
        return;
    {
        const std::lock_guard lock(g_readerMutex);
        if (!g_reader.joinable())
            return;
    }
    g_loaded.wait(false, std::memory_order_acquire);
}

} // namespace halvio

// Qt starts its font database with FcInit(): it waits here for the read started above instead of
// reading the configuration again.
extern "C" FcBool FcInit() {
    halvio::FontConfiguration::waitLoaded();
    const halvio::Init init = halvio::fontconfigInit();
    return init ? init() : FcFalse;
}
