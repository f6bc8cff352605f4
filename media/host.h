#pragma once
// The one narrow interface through which the media services reach the
// platform: keyboard buffer, clock, speaker, display. The game never sees it.
// Time is counted in PIT clocks (media/pit_clock.h).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/pit_clock.h"

namespace media {

// One keystroke as the PC BIOS keyboard service gives it.
struct Keystroke {
    uint8_t character;  // 0 for keys without a character code
    uint8_t scan;
};

struct Framebuffer;

// One thing the pointer (the mouse) did, at a position in the pixels of the
// framebuffer last reported (0..639 x 0..479 in the 640 x 480 mode). A
// position off the picture lies outside that range.
enum class PointerButton : uint8_t { Neither, Left, Right };  // "None" is a macro of Xlib
struct PointerEvent {
    enum class Kind : uint8_t { Move, Press, Release };
    Kind kind = Kind::Move;
    int x = 0;
    int y = 0;
    PointerButton button = PointerButton::Neither;  // Press and Release only
    bool operator==(const PointerEvent&) const = default;
};

// Thrown by a host from any of its calls when the program must end at once:
// the window was closed, a signal came, or a headless run hit its time limit.
// The game lets it pass to its end, where the sound is switched off.
struct HostShutdown {
    int exitCode;
};

// Receives the sound ticks while the host's tick source runs. On a host with
// an audio thread the call comes from that thread with the sound lock held.
class SoundTickHandler {
public:
    virtual void onSoundTick() = 0;

protected:
    ~SoundTickHandler() = default;
};

class Host {
public:
    virtual ~Host() = default;

    // Keyboard: the BIOS-style buffer (15 keystrokes; one typed into a full
    // buffer is dropped). keyWaiting() takes in pending input and never blocks.
    virtual bool keyWaiting() = 0;
    virtual Keystroke takeKey() = 0;  // only when keyWaiting()
    virtual bool breakRequested() = 0;
    virtual void clearBreakRequest() = 0;

    // The current time in PIT clocks.
    virtual uint64_t now() = 0;
    // A poll found no key. The SDL host sleeps in its event wait until
    // something can have changed (a key wakes it at once); the headless host
    // jumps virtual time to the next thing that can happen.
    virtual void idle() = 0;
    // Wait until something may have changed (a keystroke, a sound tick, a
    // system tick) but no later than deadline (PIT clocks). Callers re-check
    // their own condition and call again.
    virtual void wait(uint64_t deadline) = 0;

    // Speaker: one voice. The tick source calls the handler every sound tick
    // between startSoundTicks() and stopSoundTicks(). setTone() is called
    // from within a tick and takes effect from that tick on; a divisor of
    // kSilentDivisor or less is silence. The music player calls startSoundTicks() and
    // stopSoundTicks() with the sound lock held, and stopSoundTicks() also
    // from within a tick (an idle player switching itself off): the tick
    // source then stops after the current tick, without waiting for it.
    virtual void setSoundTickHandler(SoundTickHandler* handler) = 0;
    virtual void startSoundTicks() = 0;
    virtual void stopSoundTicks() = 0;
    virtual void setTone(uint16_t divisor) = 0;
    // Held around every change the game thread makes to state the tick reads.
    virtual void lockSound() = 0;
    virtual void unlockSound() = 0;

    // Display: the framebuffer of the current mode changed. The host keeps the
    // reference and presents it when the program next waits or polls.
    virtual void framebufferChanged(const Framebuffer& fb) = 0;
    // For a program that draws each of its frames whole between two looks
    // at the keyboard (the game never asks): the host then presents only
    // when the program polls or waits, never a frame half drawn, and a
    // present that changed no pixel does not hold back the next one. A host
    // that presents at no other moment has nothing to change.
    virtual void presentWholeFrames() {}

    // Pointer: only a program that asks for it gets it; the game never
    // does. After wantPointer() the host queues the pointer's moves and the
    // presses and releases of its left and right buttons; the queue is
    // filled when the keyboard is looked at, and takePointerEvent() hands out
    // the oldest. A host without a pointer never has one to give.
    virtual void wantPointer() {}
    virtual bool takePointerEvent(PointerEvent& /*event*/) { return false; }

    // Files: a read from fd, which is no regular file (a pipe, a terminal, a
    // device), may find nothing to read yet. Returns once fd can be read
    // (data, its end or an error), or throws HostShutdown when the program
    // must end meanwhile: a signal, a closed window, a time limit. By
    // default it returns at once and the read waits on its own.
    virtual void waitUntilReadable(int /*fd*/) {}

    // A trace of what the program does, for tests and tools. Hosts that do
    // not record return false and ignore the lines.
    virtual bool tracing() const { return false; }
    virtual void trace(std::string_view /*line*/) {}
};

// Scoped sound lock.
class SoundLock {
public:
    explicit SoundLock(Host& host) : host_(host) { host_.lockSound(); }
    ~SoundLock() { host_.unlockSound(); }
    SoundLock(const SoundLock&) = delete;
    SoundLock& operator=(const SoundLock&) = delete;
    SoundLock(SoundLock&&) = delete;
    SoundLock& operator=(SoundLock&&) = delete;

private:
    Host& host_;
};

}  // namespace media
