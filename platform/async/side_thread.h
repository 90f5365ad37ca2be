#pragma once

#include <functional>

#include <pthread.h>

namespace halvio {

// A thread for work done beside the caller's, started on another processor. Linux mostly
// places a new thread on its creator's processor, queued there until the creator's time slice
// ends (a millisecond or more here), so work started to overlap the creator's would wait for it
// and then take turns with it. Once running, the thread may use every processor the program
// may. Joined on destruction.
class SideThread {
public:
    SideThread() = default;
    explicit SideThread(std::function<void()> work);
    SideThread(SideThread&& other) noexcept;
    SideThread& operator=(SideThread&& other) noexcept;
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    ~SideThread();

    // Whether the program may use another processor than the caller's, so that a side thread
    // runs beside it rather than taking turns with it.
    static bool runsBeside();

    bool joinable() const { return _started; }
    void join();

private:
    pthread_t _thread{};
    bool _started = false;
};

} // namespace halvio
