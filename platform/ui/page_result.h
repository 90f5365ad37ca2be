#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <coroutine>
#include <functional>
#include <memory>

namespace halvio {

// The result of a pushed page, a bottom sheet or a dialog. `co_await` it from a coroutine, or
// hand it a callback with `then(context, fn)`. It completes exactly once: with the value given
// when the page/sheet is closed, or with an empty QVariant when the system closes it (destroyed,
// popped past, window closed). The awaiting coroutine is resumed from the event loop, never from
// inside the close call, and never after its frame was destroyed.
class PageResult {
public:
    // Shared between the producer (the page's route) and the awaiters.
    struct State : std::enable_shared_from_this<State> {
        bool done = false;
        QVariant value;
        std::vector<std::coroutine_handle<>> waiters;
        std::vector<std::pair<QPointer<QObject>, std::function<void(const QVariant&)>>> callbacks;

        // First call wins; later calls are ignored.
        void complete(const QVariant& result);
    };

    PageResult();
    explicit PageResult(std::shared_ptr<State> state);
    PageResult(const PageResult&) = default;
    PageResult& operator=(const PageResult&) = default;
    ~PageResult();

    bool isDone() const { return m_state->done; }
    QVariant value() const { return m_state->value; }

    // Calls `fn` with the result once it is known, only while `context` (required) is alive.
    void then(QObject* context, std::function<void(const QVariant&)> fn) const;

    // Awaitable interface.
    bool await_ready() const noexcept { return m_state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept;
    QVariant await_resume() const { return m_state->value; }

    // A result that is already complete (e.g. nothing could be shown).
    static PageResult completed(const QVariant& value = {});

private:
    std::shared_ptr<State> m_state;
    std::coroutine_handle<> m_suspended;
};

} // namespace halvio
