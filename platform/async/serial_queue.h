#pragma once

#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace halvio {

// Steps one after the other: run(step) queues `step` (a callable returning QCoro::Task<R>) and
// returns the step's result once every earlier step finished and this one ran. Each step
// starts on its own turn of the event loop, and each waiter is resumed from the event loop,
// never into a frame that was destroyed meanwhile. Destroying the queue resumes the waiters
// of steps not yet started with CancelledError; a running step runs on, so it must guard
// its owner like any coroutine. Name the step before the co_await: g++ 12 destroys twice a
// lambda built in the awaiting statement.
//
//     auto save = [this, draft] { return api.save(draft); };
//     co_await m_writes.run(std::move(save));
class SerialQueue {
public:
    SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    ~SerialQueue();

    // Steps queued or running.
    int size() const;
    bool isIdle() const { return size() == 0; }

    template <typename Step> auto run(Step step) {
        using StepTask = std::invoke_result_t<Step&>;
        using R = decltype(std::declval<StepTask>().operator co_await().await_resume());
        OneShot<R> shot;
        enqueue([step = std::move(step), shot]() mutable { return runStep<R>(step, shot); },
                [shot] { shot.fail(CancelledError()); });
        return async_detail::awaitShot<R>(std::move(shot));
    }

private:
    struct Entry {
        std::function<QCoro::Task<>()> start;
        std::function<void()> cancel;
    };
    struct Inner {
        std::deque<Entry> entries;
        bool running = false;     // the pump is alive
        bool stepRunning = false; // a step started and has not ended
        bool closed = false;
    };

    template <typename R, typename Step> static QCoro::Task<> runStep(Step step, OneShot<R> shot) {
        try {
            if constexpr (std::is_void_v<R>) {
                co_await step();
                shot.resolve();
            } else {
                shot.resolve(co_await step());
            }
        } catch (...) {
            shot.fail(std::current_exception());
        }
    }

    void enqueue(std::function<QCoro::Task<>()> start, std::function<void()> cancel);
    static QCoro::Task<> pump(std::shared_ptr<Inner> inner);

    std::shared_ptr<Inner> m_inner;
};

} // namespace halvio
