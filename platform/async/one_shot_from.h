#pragma once

#include "platform/async/one_shot.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace halvio {

namespace async_detail {

template <typename T> QCoro::Task<> runIntoShot(QCoro::Task<T> task, OneShot<T> shot) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            shot.resolve();
        } else {
            shot.resolve(co_await std::move(task));
        }
    } catch (...) {
        shot.fail(std::current_exception());
    }
}

template <typename T> QCoro::Task<T> awaitShot(OneShot<T> shot) {
    co_return co_await shot;
}

} // namespace async_detail

// Keeps `task` running on its own and returns a OneShot that receives its value or exception,
// so several places can wait for it, or wait with a context (`then`), or stop waiting.
template <typename T> OneShot<T> oneShotFrom(QCoro::Task<T> task) {
    OneShot<T> shot;
    async_detail::runIntoShot<T>(std::move(task), shot);
    return shot;
}

} // namespace halvio
