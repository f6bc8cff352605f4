#include "hosts/headless/headless_host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

namespace hosts {

namespace {
constexpr uint64_t kShutdownExitCode = 124;

uint64_t nextMultipleAfter(uint64_t clock, uint64_t period) { return (clock / period + 1) * period; }
}  // namespace

HeadlessHost::HeadlessHost() = default;
HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::typeKey(uint64_t atClock, media::Keystroke key) {
    at(atClock, [this, key] { buffer_.push(key); });
}

void HeadlessHost::pointAt(uint64_t atClock, media::PointerEvent event) {
    at(atClock, [this, event] { pointer_.push_back(event); });
}

void HeadlessHost::requestBreakAt(uint64_t atClock) {
    at(atClock, [this] { breakFlag_ = true; });
}

void HeadlessHost::at(uint64_t atClock, std::function<void()> action) {
    // multimap keeps equal keys in insertion order, which gives the promised
    // order for actions at the same clock.
    events_.emplace(atClock, std::move(action));
}

void HeadlessHost::setTimeLimit(uint64_t clock) { timeLimit_ = clock; }

void HeadlessHost::setTraceOutput(std::ostream* out) { traceOut_ = out; }

void HeadlessHost::checkShutdown() const {
    if (shutDown_) throw media::HostShutdown{static_cast<int>(kShutdownExitCode)};
}

bool HeadlessHost::keyWaiting() {
    checkShutdown();
    deliverDue();
    return !buffer_.empty();
}

media::Keystroke HeadlessHost::takeKey() {
    checkShutdown();
    pollsSinceWork_ = 0;
    deliverDue();
    return buffer_.take();
}

// Taking a pointer event is work like taking a key: the next empty poll is
// free, so a click costs no virtual time of its own.
bool HeadlessHost::takePointerEvent(media::PointerEvent& event) {
    checkShutdown();
    deliverDue();
    if (pointer_.empty()) return false;
    event = pointer_.front();
    pointer_.pop_front();
    pollsSinceWork_ = 0;
    return true;
}

bool HeadlessHost::breakRequested() {
    checkShutdown();
    deliverDue();
    return breakFlag_;
}

void HeadlessHost::clearBreakRequest() { breakFlag_ = false; }

// A single empty poll after the program drew or took a key costs no time, as
// on the PC, where it returns in microseconds: the title's one discarding poll
// must not delay the menu by a clock tick. Only polling again with nothing
// drawn or taken in between, the game's idle loops, lets virtual time jump on. The cap keeps a
// loop that draws between every poll from stopping the clock for good.
void HeadlessHost::idle() {
    checkShutdown();
    deliverDue();
    constexpr uint64_t kMaxFreePolls = 1000;
    if (pollsSinceWork_++ == 0 && freePolls_ < kMaxFreePolls) {
        ++freePolls_;
        return;
    }
    freePolls_ = 0;
    advanceTo(nextStep());
}

void HeadlessHost::wait(uint64_t deadline) {
    checkShutdown();
    deliverDue();
    if (deadline <= now_) return;
    advanceTo(std::min(deadline, nextStep()));
}

void HeadlessHost::waitUntilReadable(int fd) {
    constexpr int kSystemTickMilliseconds =
        static_cast<int>((media::kClocksPerSystemTick * 1000 + media::kPitHz - 1) / media::kPitHz);
    for (;;) {
        checkShutdown();
        pollfd file{fd, POLLIN, 0};
        const int ready = ::poll(&file, 1, kSystemTickMilliseconds);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;  // the read tells what it is
        if (ready == 0) advanceTo(now_ + media::kClocksPerSystemTick);
    }
}

void HeadlessHost::startSoundTicks() {
    if (ticking_) return;
    ticking_ = true;
    // The first tick is the first one that begins after now: a tick source
    // started at clock 0 delivers tick 1 first.
    nextTick_ = now_ / media::kClocksPerSoundTick + 1;
}

void HeadlessHost::stopSoundTicks() { ticking_ = false; }

void HeadlessHost::setTone(uint16_t divisor) {
    const uint64_t tick = currentSoundTick();
    // A second change within one tick replaces the first: only the last one
    // is ever heard.
    if (!tones_.empty() && tones_.back().tick == tick) tones_.pop_back();
    const uint16_t before = tones_.empty() ? 0 : tones_.back().divisor;
    if (divisor != before) tones_.push_back(ToneChange{tick, divisor});
}

void HeadlessHost::trace(std::string_view line) {
    if (traceOut_ == nullptr) return;
    *traceOut_ << traceTime(now_) << ' ' << line << '\n';
}

uint64_t HeadlessHost::nextEventClock() const { return events_.empty() ? media::kNoDeadline : events_.begin()->first; }

uint64_t HeadlessHost::nextStep() const {
    uint64_t next = nextEventClock();
    if (ticking_) {
        next = std::min(next, nextTick_ * media::kClocksPerSoundTick);
    } else {
        next = std::min(next, nextMultipleAfter(now_, media::kClocksPerSystemTick));
    }
    return std::max(next, now_ + 1);
}

void HeadlessHost::deliverDue() {
    while (!events_.empty() && events_.begin()->first <= now_) {
        auto action = std::move(events_.begin()->second);
        events_.erase(events_.begin());
        action();
    }
}

void HeadlessHost::advanceTo(uint64_t clock) {
    const bool pastLimit = clock > timeLimit_;
    const uint64_t target = pastLimit ? timeLimit_ : clock;
    // Sound ticks and scripted events interleave in clock order; at one clock
    // the tick comes first, so an action sees the speaker as that tick left it.
    for (;;) {
        const uint64_t tickClock = ticking_ ? nextTick_ * media::kClocksPerSoundTick : media::kNoDeadline;
        const uint64_t eventClock = nextEventClock();
        const uint64_t next = std::min(tickClock, eventClock);
        if (next > target) break;
        now_ = std::max(now_, next);
        if (tickClock == next) {
            ++nextTick_;
            ++ticksDelivered_;
            if (handler_ != nullptr) handler_->onSoundTick();
        }
        deliverDue();
    }
    now_ = std::max(now_, target);
    if (pastLimit) {
        shutDown_ = true;
        checkShutdown();
    }
}

std::string traceTime(uint64_t clock) {
    // Tenths of a millisecond, rounded to nearest with halves up. 128 bits keep
    // the product exact for any 64-bit clock.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(clock) * 20'000 + media::kPitHz;
    const uint64_t tenths = static_cast<uint64_t>(scaled / (2 * static_cast<unsigned __int128>(media::kPitHz)));
    return std::to_string(tenths / 10) + '.' + std::to_string(tenths % 10);
}

}  // namespace hosts
