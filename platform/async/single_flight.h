#pragma once

#include "platform/async/cancelled_error.h"
#include "platform/async/one_shot.h"
#include "platform/async/one_shot_from.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace halvio {

// One run at a time, shared: the first run(start) calls `start()`; callers that come while it
// runs await the same result (value or exception) instead of starting their own. Once it is
// done the next run() starts afresh. Destroying the SingleFlight resumes every awaiter with
// CancelledError; the work already started runs on but touches nothing of the owner's.
//
//     QCoro::Task<Session> refresh() {
//         return m_refresh.run([this] { return doRefresh(); });
//     }
template <typename T = void> class SingleFlight {
public:
    SingleFlight() = default;
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;
    ~SingleFlight() {
        if (m_inner->flight)
            std::exchange(m_inner->flight, std::nullopt)->fail(CancelledError());
    }

    bool isRunning() const { return m_inner->flight.has_value(); }

    template <typename Start> QCoro::Task<T> run(Start&& start) {
        if (!m_inner->flight) {
            OneShot<T> shot;
            m_inner->flight = shot;
            finish(std::forward<Start>(start)(), shot, m_inner);
        }
        return async_detail::awaitShot<T>(*m_inner->flight);
    }

private:
    struct Inner {
        std::optional<OneShot<T>> flight;
    };

    static void release(const std::weak_ptr<Inner>& weak, const OneShot<T>& shot) {
        if (auto inner = weak.lock(); inner && inner->flight && inner->flight->sameAs(shot))
            inner->flight.reset();
    }

    // Frees the slot before the result goes out, so an awaiter that starts again starts anew.
    static QCoro::Task<> finish(QCoro::Task<T> task, OneShot<T> shot, std::weak_ptr<Inner> weak) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                release(weak, shot);
                shot.resolve();
            } else {
                auto value = co_await std::move(task);
                release(weak, shot);
                shot.resolve(std::move(value));
            }
        } catch (...) {
            release(weak, shot);
            shot.fail(std::current_exception());
        }
    }

    std::shared_ptr<Inner> m_inner = std::make_shared<Inner>();
};

} // namespace halvio
