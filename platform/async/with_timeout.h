#pragma once

#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"
#include "platform/async/timeout_error.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <chrono>

namespace halvio {

// Awaits `task` for at most `limit`; past it the awaiter resumes with TimeoutError. The task
// itself cannot be stopped: it runs on and its result is dropped, so work that must stop
// with it takes an owner (a request context) that the caller destroys.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    OneShot<T> shot = oneShotFrom(std::move(task));
    if (!shot.isDone()) {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        std::weak_ptr<QTimer> weakTimer = timer;
        // The timer lives as long as someone waits: the callbacks below hold it.
        QObject::connect(timer.get(), &QTimer::timeout, [shot, weakTimer] {
            shot.fail(TimeoutError());
            if (auto t = weakTimer.lock())
                t->disconnect();
        });
        shot.then(
            timer.get(), [timer] { timer->stop(); },
            [timer](std::exception_ptr) { timer->stop(); });
        timer->start(limit);
    }
    return async_detail::awaitShot<T>(std::move(shot));
}

} // namespace halvio
