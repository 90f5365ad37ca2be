#include "platform/async/serial_queue.h"

#include "platform/async/post_to_event_loop.h"

namespace halvio {

namespace {

// Resumes the awaiting coroutine on the next turn of the event loop.
struct NextTurnOfSerialQueue {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        postToEventLoop([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace

SerialQueue::SerialQueue()
    : m_inner(std::make_shared<Inner>()) {}

SerialQueue::~SerialQueue() {
    m_inner->closed = true;
    auto entries = std::exchange(m_inner->entries, {});
    for (auto& entry : entries)
        entry.cancel();
}

int SerialQueue::size() const {
    return int(m_inner->entries.size()) + (m_inner->stepRunning ? 1 : 0);
}

void SerialQueue::enqueue(std::function<QCoro::Task<>()> start, std::function<void()> cancel) {
    m_inner->entries.push_back({std::move(start), std::move(cancel)});
    if (!m_inner->running) {
        m_inner->running = true;
        pump(m_inner);
    }
}

QCoro::Task<> SerialQueue::pump(std::shared_ptr<Inner> inner) {
    while (!inner->closed && !inner->entries.empty()) {
        co_await NextTurnOfSerialQueue{};
        if (inner->closed || inner->entries.empty())
            break;
        Entry entry = std::move(inner->entries.front());
        inner->entries.pop_front();
        inner->stepRunning = true;
        co_await entry.start();
        inner->stepRunning = false;
    }
    inner->running = false;
}

} // namespace halvio
