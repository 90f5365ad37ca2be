#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>

namespace halvio {

Q_DECLARE_LOGGING_CATEGORY(lcSpawn)

// Runs a task "without waiting": the task keeps running after this returns, and an exception
// that escapes it is caught and written as one debug line (category halvio.spawn) naming `what`.
// The task must not touch objects that may die meanwhile without guarding them (see below).
void spawn(QCoro::Task<> task, QString what = {});

template <typename T> void spawn(QCoro::Task<T> task, QString what = {}) {
    spawn([](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)),
          std::move(what));
}

// Lifetime guard for member coroutines of QObjects (widgets above all). QCoro does not stop a
// coroutine when its object dies, so take a guard before the first co_await and return as soon as
// it is empty after each one:
//
//     QCoro::Task<> ProfileCard::load() {
//         QPointer self{this};
//         auto row = co_await service.fetch(id);
//         if (!self) co_return;
//         show(row);
//     }
//
// Code that is not a coroutine consumes a task with QCoro::connect(task, context, callback),
// which drops the callback when `context` is gone.

} // namespace halvio
