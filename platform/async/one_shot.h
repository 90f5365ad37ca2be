#pragma once

#include "platform/async/post_to_event_loop.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace halvio {

// A result that arrives once: a value (or, for OneShot<void>, just "done") or an exception.
// Copies share one state, so the producer keeps one copy and hands others out. Any number of
// coroutines may `co_await` it; they are resumed from the event loop, never inside the
// resolve() call (often a destructor) and never after their frame was destroyed. The first
// resolve() or fail() wins; later ones are ignored.
//
// The safe form of "wait until this object is done": the object owns a OneShot, resolves it
// when it finishes and, in its destructor (or via resolveOnDestroy), with a fallback. Awaiting
// a signal of an object that may die first would leave the awaiter suspended for ever.
template <typename T = void> class OneShot {
public:
    // What is stored for OneShot<void>.
    struct Nothing {
        bool operator==(const Nothing&) const = default;
    };
    using Value = std::conditional_t<std::is_void_v<T>, Nothing, T>;

    OneShot()
        : m_state(std::make_shared<State>()) {}

    bool isDone() const { return m_state->done; }
    bool hasError() const { return bool(m_state->error); }
    std::exception_ptr error() const { return m_state->error; }
    // The value once resolved (default-constructed before, or after a failure).
    const Value& value() const {
        static const Value none{};
        return m_state->value ? *m_state->value : none;
    }

    // Returns false when it was already done.
    template <typename U = T>
    requires(!std::is_void_v<U>) bool resolve(Value value) const {
        return settle(std::move(value), nullptr);
    }
    template <typename U = T>
    requires std::is_void_v<U>
    bool resolve() const { return settle(Nothing{}, nullptr); }
    bool fail(std::exception_ptr error) const { return settle(std::nullopt, std::move(error)); }
    template <typename E> bool fail(E error) const {
        return fail(std::make_exception_ptr(std::move(error)));
    }

    // Resolves with `fallback` when `object` is destroyed before anything else resolved it.
    template <typename U = T>
    requires(!std::is_void_v<U>) void resolveOnDestroy(QObject* object, Value fallback) const {
        std::weak_ptr<State> weak = m_state;
        QObject::connect(object, &QObject::destroyed, [weak, fallback = std::move(fallback)] {
            if (auto state = weak.lock())
                OneShot(state).resolve(fallback);
        });
    }
    template <typename U = T>
    requires std::is_void_v<U>
    void resolveOnDestroy(QObject* object) const {
        std::weak_ptr<State> weak = m_state;
        QObject::connect(object, &QObject::destroyed, [weak] {
            if (auto state = weak.lock())
                OneShot(state).resolve();
        });
    }
    // Fails with `error` when `object` is destroyed first.
    template <typename E> void failOnDestroy(QObject* object, E error) const {
        std::weak_ptr<State> weak = m_state;
        QObject::connect(object, &QObject::destroyed, [weak, error = std::move(error)] {
            if (auto state = weak.lock())
                OneShot(state).fail(error);
        });
    }

    // Calls `onValue(value)` (or `onValue()`) once resolved, or `onError(exception)` once
    // failed, from the event loop and only while `context` (required) lives.
    template <typename F>
    void then(QObject* context, F onValue,
              std::function<void(std::exception_ptr)> onError = {}) const {
        if (!context)
            return;
        std::function<void(const Value&)> callback;
        if constexpr (std::is_invocable_v<F, const Value&>)
            callback = std::move(onValue);
        else
            callback = [f = std::move(onValue)](const Value&) mutable { f(); };
        m_state->callbacks.push_back(
            {QPointer<QObject>(context), std::move(callback), std::move(onError)});
        if (m_state->done)
            schedule(m_state);
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<typename OneShot::State> state)
            : m_state(std::move(state)) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter() {
            // A frame destroyed while suspended here must never be resumed.
            if (m_handle) {
                auto& w = m_state->waiters;
                w.erase(std::remove(w.begin(), w.end(), m_handle), w.end());
            }
        }
        bool await_ready() const noexcept { return m_state->done; }
        void await_suspend(std::coroutine_handle<> handle) {
            m_handle = handle;
            m_state->waiters.push_back(handle);
        }
        T await_resume() {
            m_handle = {};
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        std::shared_ptr<typename OneShot::State> m_state;
        std::coroutine_handle<> m_handle;
    };

    Awaiter operator co_await() const { return Awaiter(m_state); }

    // Whether both handles share one state.
    bool sameAs(const OneShot& other) const { return m_state == other.m_state; }

    // Awaiters and callbacks still pending (for tests and diagnostics).
    int pendingCount() const { return int(m_state->waiters.size() + m_state->callbacks.size()); }

private:
    struct Callback {
        QPointer<QObject> context;
        std::function<void(const Value&)> onValue;
        std::function<void(std::exception_ptr)> onError;
    };
    struct State {
        bool done = false;
        bool scheduled = false;
        std::optional<Value> value;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
        std::vector<Callback> callbacks;
    };

    explicit OneShot(std::shared_ptr<State> state)
        : m_state(std::move(state)) {}

    bool settle(std::optional<Value> value, std::exception_ptr error) const {
        if (m_state->done)
            return false;
        m_state->done = true;
        m_state->value = std::move(value);
        m_state->error = std::move(error);
        schedule(m_state);
        return true;
    }

    static void schedule(const std::shared_ptr<State>& state) {
        if (state->scheduled)
            return;
        state->scheduled = true;
        postToEventLoop([state] { deliver(state); });
    }

    static void deliver(const std::shared_ptr<State>& state) {
        state->scheduled = false;
        auto callbacks = std::exchange(state->callbacks, {});
        for (auto& callback : callbacks) {
            if (!callback.context)
                continue;
            if (state->error) {
                if (callback.onError)
                    callback.onError(state->error);
            } else {
                callback.onValue(*state->value);
            }
        }
        // One at a time: resuming one waiter may destroy another's frame, which then takes
        // itself off the list.
        while (!state->waiters.empty()) {
            const auto handle = state->waiters.front();
            state->waiters.erase(state->waiters.begin());
            handle.resume();
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace halvio
