#include "platform/async/post_to_event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace halvio {

void postToEventLoop(std::function<void()> fn) {
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    else
        fn();
}

} // namespace halvio
