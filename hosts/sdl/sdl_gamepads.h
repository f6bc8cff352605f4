#pragma once
// Gamepads through SDL's game controller API, read at the host's own pace.
// SDL's event wait polls every millisecond while it delivers joystick
// events, so those events stay off: the pads are looked at every 12 ms while
// one is attached, and for new ones every quarter of a second.

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "hosts/sdl/gamepad_keys.h"

namespace hosts {

class SdlGamepads {
public:
    static constexpr uint64_t kPaceClocks = media::kPitHz * 12 / 1000;  // 12 ms
    static constexpr uint64_t kHotPlugLookClocks = media::kPitHz / 4;   // 250 ms

    SdlGamepads() = default;
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;
    // It owns the open controllers and SDL's game controller subsystem.
    SdlGamepads(SdlGamepads&&) = delete;
    SdlGamepads& operator=(SdlGamepads&&) = delete;

    // Starts SDL's game controller support; false (and the host goes on
    // without pads) if it cannot.
    bool start();
    // If a look is due at `clock`: takes in pads plugged in or out and
    // appends the keystrokes their controls give.
    void update(uint64_t clock, std::vector<media::Keystroke>& out);
    // Milliseconds until the next look while a pad is attached, else
    // INT32_MAX: new pads are looked for when the host wakes, which it does
    // at least every quarter of a second anyway.
    int millisecondsUntilDue(uint64_t clock) const;
    size_t attached() const { return pads_.size(); }

private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        SDL_JoystickID id = -1;
        GamepadKeys keys;
    };
    void dropUnplugged();
    void takeInPlugged();

    bool started_ = false;
    std::vector<Pad> pads_;
    uint64_t nextLook_ = 0;
    uint64_t nextHotPlugLook_ = 0;
};

}  // namespace hosts
