#pragma once

#include "platform/async/cancelled_error.h"
#include "platform/supabase/backend_error.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// The one bounded wait of the tests: `await(task, limit)` runs the event loop until the task
// ends or the limit passes, and tells which of the four happened; `start(task)` and a later
// `wait(limit)` do the same for tasks awaited together.
namespace halvio::test {

// The default bound of a wait: above the test clients' request limit (backend_harness.h), so a
// slow answer under a loaded machine ends as the client's own timeout, and a hang still fails.
inline constexpr std::chrono::milliseconds kAwaitLimit{50000};

// Runs the event loop until `done()` or the limit passes, blocking for the next event between
// checks instead of sleeping: what the benches wait with, so that a figure is the work and not
// a polling interval. Posted deletions run as under qWaitFor.
template <typename Done> bool waitForEvents(Done&& done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    QTimer wake; // ends the last block at the limit
    wake.setSingleShot(true);
    wake.start(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

template <typename Done> bool waitForEvents(Done&& done, int limitMs) {
    return waitForEvents(std::forward<Done>(done), std::chrono::milliseconds(limitMs));
}

template <typename T> struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
    enum class Kind { Value, BackendError, Cancelled, OtherError, TimedOut };

    Kind kind = Kind::TimedOut;
    std::optional<Value> value;
    std::optional<supabase::BackendError> backendError;
    QString otherError; // what() of any other exception
    // The exception itself, when one ended the task: for checks of the text a screen shows.
    std::exception_ptr exception;

    bool ok() const { return kind == Kind::Value; }
    bool timedOut() const { return kind == Kind::TimedOut; }
    // Ended with CancelledError: its owner or its client went first.
    bool cancelled() const { return kind == Kind::Cancelled; }
    // The value, or `fallback` when there was none.
    Value valueOr(Value fallback = {}) const { return value ? *value : fallback; }
    // Short text for failure messages.
    QString describe() const {
        switch (kind) {
        case Kind::Value:
            return QStringLiteral("value");
        case Kind::BackendError:
            return QStringLiteral("backend error ") + backendError->code + u' ' +
                   backendError->message;
        case Kind::Cancelled:
            return QStringLiteral("cancelled");
        case Kind::OtherError:
            return QStringLiteral("error ") + otherError;
        case Kind::TimedOut:
            break;
        }
        return QStringLiteral("no answer in time");
    }
};

// A task started now and waited for later (several at once, or around other events). Until
// it ends, its kind stays TimedOut.
template <typename T> struct Pending : Outcome<T> {
    bool done = false;
    // Runs the event loop until the task ended or `limit` passed; true when it ended.
    bool wait(std::chrono::milliseconds limit = kAwaitLimit) const {
        return done || QTest::qWaitFor([this] { return done; }, int(limit.count()));
    }
    bool wait(int limitMs) const { return wait(std::chrono::milliseconds(limitMs)); }
    // The same with waitForEvents: no sleep between passes.
    bool waitNow(std::chrono::milliseconds limit = kAwaitLimit) const {
        return done || waitForEvents([this] { return done; }, limit);
    }
};

namespace support_detail {

template <typename T>
QCoro::Task<> runIntoPending(QCoro::Task<T> task, std::shared_ptr<Pending<T>> out) {
    using Kind = typename Outcome<T>::Kind;
    Kind kind = Kind::Value;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (const supabase::BackendError& error) {
        out->backendError = error;
        out->exception = std::current_exception();
        kind = Kind::BackendError;
    } catch (const CancelledError&) {
        out->exception = std::current_exception();
        kind = Kind::Cancelled;
    } catch (const std::exception& error) {
        out->otherError = QString::fromUtf8(error.what());
        out->exception = std::current_exception();
        kind = Kind::OtherError;
    } catch (...) {
        out->otherError = QStringLiteral("unknown exception");
        out->exception = std::current_exception();
        kind = Kind::OtherError;
    }
    out->kind = kind;
    out->done = true;
}

} // namespace support_detail

template <typename T> std::shared_ptr<Pending<T>> start(QCoro::Task<T> task) {
    auto out = std::make_shared<Pending<T>>();
    support_detail::runIntoPending<T>(std::move(task), out);
    return out;
}

// A task still running at the limit keeps running; its late result goes nowhere.
template <typename T>
Outcome<T> await(QCoro::Task<T> task, std::chrono::milliseconds limit = kAwaitLimit) {
    const auto pending = start(std::move(task));
    if (!pending->wait(limit))
        return Outcome<T>{};
    return *pending;
}

// `await` with waitForEvents, for benches: it returns as soon as the task's last event is handled.
template <typename T>
Outcome<T> awaitNow(QCoro::Task<T> task, std::chrono::milliseconds limit = kAwaitLimit) {
    const auto pending = start(std::move(task));
    if (!pending->waitNow(limit))
        return Outcome<T>{};
    return *pending;
}

// How long awaitLocal waits a task out past its limit: longer than any bounded call it makes.
inline constexpr std::chrono::milliseconds kLocalTaskGrace{120000};

// `await` for a task over the caller's locals (objects or outputs by reference): one still
// running at the limit is waited out before the timeout is told, so it never resumes into a
// finished test's stack. One running on past kLocalTaskGrace as well ends the run.
template <typename T>
Outcome<T> awaitLocal(QCoro::Task<T> task, std::chrono::milliseconds limit = kAwaitLimit) {
    const auto pending = start(std::move(task));
    if (pending->wait(limit))
        return *pending;
    if (!pending->wait(kLocalTaskGrace))
        qFatal("a task ran %lld ms past its limit", qlonglong(kLocalTaskGrace.count()));
    return Outcome<T>{};
}

} // namespace halvio::test

// Awaits `expr` and fails the test unless it gave a value; `var` holds the outcome.
#define HALVIO_AWAIT_OK(var, expr)                                                                 \
    auto var = ::halvio::test::await(expr);                                                        \
    QVERIFY2(var.ok(), qPrintable(QStringLiteral(#expr ": ") + var.describe()))
