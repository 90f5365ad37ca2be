#include "platform/ui/freed_memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace halvio {

namespace {

int g_releases = 0;

void release() {
    ++g_releases;
#if defined(__GLIBC__)
    // About 2 ms for a heap of some 20 MiB; it runs once after a burst of closed pages.
    ::malloc_trim(0);
#endif
}

} // namespace

void FreedMemory::releaseSoon() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(kQuietMs);
        QObject::connect(timer, &QTimer::timeout, app, &release);
    }
    timer->start();
}

int FreedMemory::releases() {
    return g_releases;
}

} // namespace halvio
