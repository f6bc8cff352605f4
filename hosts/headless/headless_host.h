#pragma once
// The headless host: a virtual clock that moves only when the program waits,
// scripted keystrokes, and capture of the trace, the screen and the speaker.
// Same script, same trace, screens and audio, byte for byte.
//
// Time jumps straight to the next thing that can happen: the next scripted
// event, the next sound tick while the tick source runs, otherwise the next
// system tick (or the caller's deadline, if sooner).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "media/framebuffer.h"
#include "media/host.h"
#include "media/input/key_buffer.h"

namespace hosts {

// One change of the speaker: from sound tick `tick` on (counted from the
// host's start, tick n beginning at clock n * 2048) it plays `divisor`
// (36 or less: silence).
struct ToneChange {
    uint64_t tick;
    uint16_t divisor;
};

class HeadlessHost : public media::Host {
public:
    HeadlessHost();
    ~HeadlessHost() override;
    // Scheduled actions and the tick handler hold on to this object.
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;
    HeadlessHost(HeadlessHost&&) = delete;
    HeadlessHost& operator=(HeadlessHost&&) = delete;

    // --- the script -------------------------------------------------------
    // The keystroke arrives in the keyboard buffer at the given clock (it is
    // dropped if the buffer then holds 15 keystrokes).
    void typeKey(uint64_t atClock, media::Keystroke key);
    // The pointer event arrives in the pointer queue at the given clock.
    void pointAt(uint64_t atClock, media::PointerEvent event);
    // Ctrl+Break pressed at the given clock.
    void requestBreakAt(uint64_t atClock);
    // Runs action once virtual time reaches atClock (for screenshots and
    // the like). Actions at the same clock run in the order given.
    void at(uint64_t atClock, std::function<void()> action);
    // Once virtual time would pass this clock, the clock stops there and
    // every later call that takes keys or waits throws HostShutdown{124}.
    // The speaker calls stay usable so that a shutdown can still silence it.
    void setTimeLimit(uint64_t clock);

    // --- capture ----------------------------------------------------------
    // Trace lines go here as "MS LINE\n", MS the virtual time in
    // milliseconds with one decimal (see traceTime). nullptr (the default)
    // switches tracing off.
    void setTraceOutput(std::ostream* out);
    const std::vector<ToneChange>& toneChanges() const { return tones_; }
    // The framebuffer most recently reported changed (nullptr before any).
    const media::Framebuffer* lastFramebuffer() const { return framebuffer_; }
    // Number of sound ticks delivered to the handler so far.
    uint64_t soundTicksDelivered() const { return ticksDelivered_; }
    // The sound tick now in progress (the last one begun at or before now).
    uint64_t currentSoundTick() const { return now_ / media::kClocksPerSoundTick; }
    bool soundTicksRunning() const { return ticking_; }
    size_t keysWaiting() const { return buffer_.size(); }

    // --- Host -------------------------------------------------------------
    bool keyWaiting() override;
    media::Keystroke takeKey() override;
    bool breakRequested() override;
    void clearBreakRequest() override;
    uint64_t now() override { return now_; }
    void idle() override;
    void wait(uint64_t deadline) override;
    void setSoundTickHandler(media::SoundTickHandler* handler) override { handler_ = handler; }
    void startSoundTicks() override;
    void stopSoundTicks() override;
    void setTone(uint16_t divisor) override;
    void lockSound() override {}
    void unlockSound() override {}
    void framebufferChanged(const media::Framebuffer& fb) override {
        framebuffer_ = &fb;
        pollsSinceWork_ = 0;
    }
    bool takePointerEvent(media::PointerEvent& event) override;
    // While nothing comes, virtual time passes as real time does, one
    // system tick per system tick waited: the time limit ends a read that
    // waits for good.
    void waitUntilReadable(int fd) override;
    bool tracing() const override { return traceOut_ != nullptr; }
    void trace(std::string_view line) override;

private:
    void advanceTo(uint64_t clock);
    void deliverDue();
    uint64_t nextEventClock() const;
    uint64_t nextStep() const;
    void checkShutdown() const;

    uint64_t now_ = 0;
    uint64_t timeLimit_ = media::kNoDeadline;
    std::multimap<uint64_t, std::function<void()>> events_;
    bool shutDown_ = false;
    media::KeyBuffer buffer_;
    std::deque<media::PointerEvent> pointer_;
    bool breakFlag_ = false;
    media::SoundTickHandler* handler_ = nullptr;
    bool ticking_ = false;
    uint64_t nextTick_ = 0;  // index of the next sound tick to deliver
    uint64_t ticksDelivered_ = 0;
    std::vector<ToneChange> tones_;
    const media::Framebuffer* framebuffer_ = nullptr;
    std::ostream* traceOut_ = nullptr;
    // Empty polls since the program last drew or took a key; see idle(). At
    // start nothing has been drawn, so the first poll already lets time run.
    uint64_t pollsSinceWork_ = 1;
    uint64_t freePolls_ = 0;  // empty polls in a row that cost no time
};

// The trace's time stamp: clocks as milliseconds with one decimal ("1234.5"),
// to the nearest tenth, computed in integers so every run and every machine
// prints the same. (No whole clock lies exactly halfway between two tenths.)
std::string traceTime(uint64_t clock);

}  // namespace hosts
