#include "platform/ui/font_configuration.h"

#include "platform/async/side_thread.h"

#include <fontconfig/fontconfig.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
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

namespace {

// Whether `config` names a folder for the font caches.
bool hasCacheFolder(FcConfig* config) {
    FcStrList* folders = FcConfigGetCacheDirs(config);
    const bool any = folders && FcStrListNext(folders);
    if (folders)
        FcStrListDone(folders);
    return any;
}

// The system's configuration as fontconfig's own start reads it, but for the descriptions of
// the configuration files that are not in use (a folder of about forty more, about 2 ms), which
// only a listing of configuration files shows. A configuration that does not read, or that
// names no cache folder, is left to fontconfig's start, which falls back or adds one.
FcConfig* systemConfiguration() {
    // fontconfig's own start also turns its debugging output on.
    if (std::getenv("FC_DEBUG"))
        return FcInitLoadConfig();
    FcConfig* config = FcConfigCreate();
    if (config && FcConfigParseAndLoad(config, nullptr, FcTrue) && hasCacheFolder(config))
        return config;
    if (config)
        FcConfigDestroy(config);
    return FcInitLoadConfig();
}

} // namespace

FcConfig* FontConfiguration::make(const char* rules) {
    FcConfig* config = systemConfiguration();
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
