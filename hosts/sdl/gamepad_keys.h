#pragma once
// What a gamepad types: the D-pad and the left stick give the four arrow
// keystrokes with the keyboard's typematic feel (one at once, then after
// half a second about ten a second while held), A and Start give Enter,
// B and Back give Escape. The game sees only keystrokes.

#include <cstdint>
#include <vector>

#include "media/host.h"

namespace hosts {

enum class PadDirection { None, Up, Down, Left, Right };

// What the pad's controls show at one moment.
struct PadControls {
    bool up = false, down = false, left = false, right = false;  // the D-pad
    int stickX = 0, stickY = 0;                                  // the left stick, -32768 .. 32767, y grows downwards
    bool a = false, b = false, start = false, back = false;
};

// The stick counts once it leaves the middle third of its range, and only
// along the axis it is pushed furthest; the D-pad comes first.
PadDirection directionOf(const PadControls& controls);

// Turns a pad's controls, sampled now and then, into keystrokes.
class GamepadKeys {
public:
    static constexpr uint64_t kRepeatDelayClocks = media::kPitHz / 2;    // 0.5 s
    static constexpr uint64_t kRepeatPeriodClocks = media::kPitHz / 10;  // ten a second

    // The controls as they are at `clock` (PIT clocks); the keystrokes due
    // since the last call are appended to `out`.
    void update(const PadControls& controls, uint64_t clock, std::vector<media::Keystroke>& out);
    // When the held direction types again, or UINT64_MAX.
    uint64_t nextRepeat() const;

private:
    PadDirection held_ = PadDirection::None;
    uint64_t nextRepeat_ = UINT64_MAX;
    bool enter_ = false, escape_ = false;
};

}  // namespace hosts
