/*
 * Runs a thread that calls deliver_ for each sound tick falling due while the source runs. start()
 * and stop() change the state under mutex_, and run() checks it again after every wait and
 * delivery. A delivery already under way when stop() is called still completes.
 */
#include "hosts/sdl/sdl_clock_ticks.h"

#include <chrono>

#include "media/host.h"

namespace hosts {

ClockTickSource::ClockTickSource(std::function<uint64_t()> now, std::function<void()> deliver)
    : now_(std::move(now)), deliver_(std::move(deliver)), thread_([this] { run(); }) {}

ClockTickSource::~ClockTickSource() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ClockTickSource::start() {
    {
        std::lock_guard lock(mutex_);
        if (running_) return;
        running_ = true;
        // At clock 5000, 5000 / 2048 + 1 gives tick 3, due at 6144.
        nextTick_ = now_() / media::kClocksPerSoundTick + 1;
    }
    changed_.notify_all();
}

void ClockTickSource::stop() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

void ClockTickSource::run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!running_) {
            changed_.wait(lock);
            continue;
        }
        const uint64_t due = nextTick_ * media::kClocksPerSoundTick;
        const uint64_t clock = now_();
        if (clock < due) {
            // The division truncates, so the extra microsecond keeps the wait from ending just
            // short of the tick.
            const auto micros = std::chrono::microseconds((due - clock) * 1'000'000 / media::kPitHz + 1);
            changed_.wait_for(lock, micros);
            continue;
        }
        // Advanced before unlocking, so a start() from within deliver_ can set nextTick_ without
        // it being changed afterwards.
        ++nextTick_;
        // Delivered without our lock, so that the receiver may stop or
        // restart the source from within the tick.
        lock.unlock();
        deliver_();
        lock.lock();
    }
}

}  // namespace hosts
