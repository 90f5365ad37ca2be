/*
 * Starts a pthread whose affinity leaves out the caller's processor, then lets the thread widen it
 * again. The work and the full processor set travel in a heap-allocated Start, handed from the
 * constructor to the thread. _started marks a thread still to be joined, and a move passes that
 * duty on.
 */
#include "platform/async/side_thread.h"

#include <sched.h>

#include <memory>
#include <stdexcept>
#include <utility>

namespace halvio {

namespace side_thread {

struct Start {
    std::function<void()> work;
    cpu_set_t allowed;
    bool restricted = false;
};

void* run(void* arg) {
    const std::unique_ptr<Start> start(static_cast<Start*>(arg));
    // Pid 0 means the calling thread, so this must run here and not in the creator.
    if (start->restricted)
        sched_setaffinity(0, sizeof start->allowed, &start->allowed);
    start->work();
    return nullptr;
}

} // namespace side_thread

SideThread::SideThread(std::function<void()> work) {
    auto start = std::make_unique<side_thread::Start>();
    start->work = std::move(work);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Every processor the program may use but the caller's, when there is another.
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof start->allowed, &start->allowed) == 0 &&
        CPU_ISSET(here, &start->allowed) && CPU_COUNT(&start->allowed) > 1) {
        // From {0,1,2,3} with the caller on 2, the thread starts on {0,1,3}.
        cpu_set_t elsewhere = start->allowed;
        CPU_CLR(here, &elsewhere);
        start->restricted = pthread_attr_setaffinity_np(&attr, sizeof elsewhere, &elsewhere) == 0;
    }
    // Once created, the thread frees this, perhaps before pthread_create returns, so it is touched
    // below only after a failure.
    side_thread::Start* handed = start.release();
    int failed = pthread_create(&_thread, &attr, &side_thread::run, handed);
    pthread_attr_destroy(&attr);
    // A placement the system refuses (a processor taken away meanwhile) is no reason not to run.
    if (failed && handed->restricted) {
        handed->restricted = false;
        failed = pthread_create(&_thread, nullptr, &side_thread::run, handed);
    }
    if (failed) {
        delete handed;
        throw std::runtime_error("could not start a thread");
    }
    _started = true;
}

bool SideThread::runsBeside() {
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

SideThread::SideThread(SideThread&& other) noexcept
    : _thread(other._thread)
    , _started(std::exchange(other._started, false)) {}

SideThread& SideThread::operator=(SideThread&& other) noexcept {
    if (this != &other) {
        // Overwriting the handle of a running thread would leave nothing to join it by.
        join();
        _thread = other._thread;
        _started = std::exchange(other._started, false);
    }
    return *this;
}

SideThread::~SideThread() {
    join();
}

void SideThread::join() {
    if (_started) {
        pthread_join(_thread, nullptr);
        // A pthread may be joined only once; the cleared flag turns later calls into no-ops.
        _started = false;
    }
}

} // namespace halvio
