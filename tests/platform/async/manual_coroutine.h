#pragma once

// moc cannot read the standard coroutine header; it needs nothing from here.
#ifndef Q_MOC_RUN

#include <coroutine>
#include <exception>
#include <utility>

namespace halvio::test {

// A coroutine whose frame the test owns and may destroy while it is suspended, which a
// QCoro::Task never allows: it shows that nothing resumes a frame that is gone.
struct ManualCoroutine {
    struct promise_type {
        ManualCoroutine get_return_object() {
            return ManualCoroutine{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    explicit ManualCoroutine(std::coroutine_handle<promise_type> h)
        : handle(h) {}
    ManualCoroutine(ManualCoroutine&& other) noexcept
        : handle(std::exchange(other.handle, {})) {}
    ManualCoroutine(const ManualCoroutine&) = delete;
    ~ManualCoroutine() { destroy(); }

    void destroy() {
        if (handle)
            std::exchange(handle, {}).destroy();
    }
    bool done() const { return handle && handle.done(); }

    std::coroutine_handle<promise_type> handle;
};

} // namespace halvio::test

#endif // Q_MOC_RUN
