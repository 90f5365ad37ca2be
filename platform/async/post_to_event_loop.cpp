#include "platform/async/post_to_event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <vector>

namespace halvio {

namespace {

std::atomic<int> g_pending{0};
std::atomic<bool> g_going{false};

std::vector<QPointer<QObject>>& toDelete() {
    static std::vector<QPointer<QObject>> objects;
    return objects;
}

// Called by the application's destructor before anything of it goes. Each round may queue
// more (an awaiter resumed by one call resolves the next); a bounded number of rounds keeps a
// call that queues itself again from holding the exit.
void runQueuedAtExit() {
    g_going = true;
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    for (int round = 0; round < 64 && g_pending.load() > 0; ++round)
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    // After the queued calls: one of them may still use these objects.
    std::vector<QPointer<QObject>> objects = std::move(toDelete());
    toDelete().clear();
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        delete it->data();
}

void drainAtExitOf(QCoreApplication* app) {
    // Post routines run once and are then dropped, so each application object needs its own.
    static QPointer<QCoreApplication> registeredFor;
    if (registeredFor == app)
        return;
    registeredFor = app;
    g_going = false;
    qAddPostRoutine(runQueuedAtExit);
}

} // namespace

void postToEventLoop(std::function<void()> fn) {
    auto* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    if (app->thread() == QThread::currentThread())
        drainAtExitOf(app);
    ++g_pending;
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            --g_pending;
            fn();
        },
        Qt::QueuedConnection);
}

void deleteQObjectWhenApplicationGoes(QObject* object) {
    auto* app = QCoreApplication::instance();
    if (!app || !object)
        return; // with no application there is no end to run before: it lives on, as before
    Q_ASSERT(app->thread() == QThread::currentThread());
    drainAtExitOf(app);
    toDelete().emplace_back(object);
}

bool applicationIsGoing() {
    return g_going.load();
}

int postedToEventLoop() {
    return g_pending.load();
}

} // namespace halvio
