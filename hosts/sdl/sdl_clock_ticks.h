#pragma once
// Sound ticks from the monotonic clock, for when there is no audio device
// that keeps time: a thread that sleeps until each tick's moment and
// delivers it, catching up at once if it was held up, so the count of ticks
// always matches the time passed.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace hosts {

class ClockTickSource {
public:
    // now: the host's clock in PIT clocks. deliver: called on the source's
    // thread once per tick; tick n falls at clock n x 2,048.
    ClockTickSource(std::function<uint64_t()> now, std::function<void()> deliver);
    ~ClockTickSource();
    ClockTickSource(const ClockTickSource&) = delete;
    ClockTickSource& operator=(const ClockTickSource&) = delete;
    // Its thread works on this object.
    ClockTickSource(ClockTickSource&&) = delete;
    ClockTickSource& operator=(ClockTickSource&&) = delete;

    // Safe to call from within deliver().
    void start();
    void stop();

private:
    void run();

    std::function<uint64_t()> now_;
    std::function<void()> deliver_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool running_ = false;
    bool quit_ = false;
    uint64_t nextTick_ = 0;
    std::thread thread_;
};

}  // namespace hosts
