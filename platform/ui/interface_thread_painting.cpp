#include "platform/ui/interface_thread_painting.h"

#include <QThread>
#include <QThreadPool>

#include <atomic>

#include <dlfcn.h>

namespace halvio {

namespace {

std::atomic<const QThread*> g_interfaceThread{nullptr};

using PoolContains = bool (*)(const QThreadPool*, const QThread*);

// Qt's own definition, the next one after this program's.
PoolContains qtContains() {
    static const PoolContains original =
        reinterpret_cast<PoolContains>(dlsym(RTLD_NEXT, "_ZNK11QThreadPool8containsEPK7QThread"));
    return original;
}

} // namespace

void InterfaceThreadPainting::enable() {
    g_interfaceThread.store(QThread::currentThread(), std::memory_order_release);
}

void InterfaceThreadPainting::disable() {
    g_interfaceThread.store(nullptr, std::memory_order_release);
}

bool InterfaceThreadPainting::enabled() {
    return g_interfaceThread.load(std::memory_order_acquire) != nullptr;
}

} // namespace halvio

bool QThreadPool::contains(const QThread* thread) const {
    if (thread && thread == halvio::g_interfaceThread.load(std::memory_order_acquire))
        return true;
    if (const auto original = halvio::qtContains())
        return original(this, thread);
    // Without Qt's answer nothing fans out: a pool thread that waited for its own pool could
    // wait for ever.
    return true;
}
