#include "platform/async/serial_queue.h"

#include "platform/async/post_to_event_loop.h"

#include <memory>

namespace halvio {

namespace {

// The pump's frame while it waits for its turn. Nothing else owns that frame (the pump's task
// is never kept), so when the turn never comes (the application ends with the call still
// posted) the frame is destroyed with the dropped call instead of being leaked.
struct SerialQueuePumpTurn {
    std::coroutine_handle<> handle;
    bool resumed = false;
    explicit SerialQueuePumpTurn(std::coroutine_handle<> h)
        : handle(h) {}
    SerialQueuePumpTurn(const SerialQueuePumpTurn&) = delete;
    SerialQueuePumpTurn& operator=(const SerialQueuePumpTurn&) = delete;
    ~SerialQueuePumpTurn() {
        if (!resumed)
            handle.destroy();
    }
    void resume() {
        resumed = true;
        handle.resume();
    }
};

// Resumes the pump on the next turn of the event loop.
struct NextTurnOfSerialQueue {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        auto turn = std::make_shared<SerialQueuePumpTurn>(handle);
        postToEventLoop([turn] { turn->resume(); });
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
