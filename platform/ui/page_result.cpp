#include "platform/ui/page_result.h"

#include <QCoreApplication>
#include <algorithm>

namespace halvio {

namespace {

void deliver(const std::shared_ptr<PageResult::State>& state) {
    auto waiters = std::exchange(state->waiters, {});
    auto callbacks = std::exchange(state->callbacks, {});
    for (auto& [context, fn] : callbacks) {
        if (context)
            fn(state->value);
    }
    for (auto handle : waiters)
        handle.resume();
}

} // namespace

void PageResult::State::complete(const QVariant& result) {
    if (done)
        return;
    done = true;
    value = result;
    // Resume from the event loop: the close call (often a destructor) must finish before the
    // awaiting code runs and perhaps pushes or closes something else.
    auto self = shared_from_this();
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [self] { deliver(self); }, Qt::QueuedConnection);
    else
        deliver(self);
}

PageResult::PageResult()
    : m_state(std::make_shared<State>()) {}

PageResult::PageResult(std::shared_ptr<State> state)
    : m_state(std::move(state)) {}

PageResult::~PageResult() {
    // A frame destroyed while suspended here must never be resumed.
    if (m_suspended) {
        auto& w = m_state->waiters;
        w.erase(std::remove(w.begin(), w.end(), m_suspended), w.end());
    }
}

void PageResult::then(QObject* context, std::function<void(const QVariant&)> fn) const {
    if (!context)
        return;
    if (m_state->done) {
        // Late subscribers are called from the event loop too, never inside this call.
        auto state = m_state;
        QMetaObject::invokeMethod(
            context, [state, fn = std::move(fn)] { fn(state->value); }, Qt::QueuedConnection);
        return;
    }
    m_state->callbacks.emplace_back(QPointer<QObject>(context), std::move(fn));
}

void PageResult::await_suspend(std::coroutine_handle<> handle) noexcept {
    m_suspended = handle;
    m_state->waiters.push_back(handle);
}

PageResult PageResult::completed(const QVariant& value) {
    auto state = std::make_shared<State>();
    state->done = true;
    state->value = value;
    return PageResult(state);
}

} // namespace halvio
