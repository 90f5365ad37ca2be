/*
 * Pumps the event loop while checking a condition again and again.
 */
#include "tests/support/stays_true.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

namespace halvio::test {

bool staysTrue(const std::function<bool()>& condition, std::chrono::milliseconds window) {
    QDeadlineTimer deadline(window);
    while (condition()) {
        if (deadline.hasExpired())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not deliver deferred deletes, so they are sent here; otherwise
        // deleteLater() objects would outlive the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return false;
}

} // namespace halvio::test
