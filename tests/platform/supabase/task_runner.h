/*
 * Starts a coroutine task at once and records its result or error in a shared object, which the
 * test polls with a time limit while the event loop runs.
 */
#pragma once

#include "platform/supabase/backend_error.h"
#include "tests/support/test_support.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>

namespace halvio::supabase::test {

// Starts a task and keeps its outcome, so a test can wait for it with a bound instead of
// blocking without one.
template <typename T> struct TaskRun {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    bool done = false;
    std::optional<Value> value;
    std::optional<BackendError> error;
    QString otherError;

    bool wait(int timeoutMs = 10000) const {
        return halvio::test::waitFor([this] { return done; }, timeoutMs);
    }
};

template <typename T> std::shared_ptr<TaskRun<T>> startTask(QCoro::Task<T> task) {
    auto run = std::make_shared<TaskRun<T>>();
    // The task and the record are passed as parameters, not captured: parameters live in the
    // coroutine frame, while the lambda object is gone when startTask() returns.
    [](QCoro::Task<T> t, std::shared_ptr<TaskRun<T>> r) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await t;
                r->value = true;
            } else {
                r->value = co_await t;
            }
        } catch (const BackendError& error) {
            r->error = error;
        } catch (const std::exception& error) {
            r->otherError = QString::fromUtf8(error.what());
        }
        // Set last, so a waiter that sees it finds the value or error in place.
        r->done = true;
    }(std::move(task), run);
    return run;
}

} // namespace halvio::supabase::test
