/*
 * Turns sampled pad states into keystrokes by comparing each sample with the one before.
 * directionOf() reduces D-pad and stick to one direction; update() types its arrow on a change and
 * repeats it by the clock, while the buttons type only when pressed. Nothing is typed between
 * calls, so repeats come on time only if update() is called again by nextRepeat().
 */
#include "hosts/sdl/gamepad_keys.h"

#include <cstdlib>

namespace hosts {

namespace {

constexpr int kDeadZone = 32768 / 3;
constexpr media::Keystroke kEnter{13, 0x1C};
constexpr media::Keystroke kEscape{27, 0x01};

media::Keystroke arrow(PadDirection d) {
    switch (d) {
        case PadDirection::Up: return {0, 72};
        case PadDirection::Down: return {0, 80};
        case PadDirection::Left: return {0, 75};
        case PadDirection::Right: return {0, 77};
        case PadDirection::None: break;
    }
    return {0, 0};
}

}  // namespace

PadDirection directionOf(const PadControls& c) {
    // A D-pad pressed on the diagonal gives nothing rather than a guess.
    const int vertical = (c.down ? 1 : 0) - (c.up ? 1 : 0);
    const int horizontal = (c.right ? 1 : 0) - (c.left ? 1 : 0);
    // Opposite buttons cancel out: up, down and left together still give Left.
    if (vertical != 0 && horizontal == 0) return vertical < 0 ? PadDirection::Up : PadDirection::Down;
    if (horizontal != 0 && vertical == 0) return horizontal < 0 ? PadDirection::Left : PadDirection::Right;
    // A D-pad button still held here, on a diagonal or in a cancelled pair, keeps the stick from
    // being read.
    if (vertical != 0 || c.up || c.down || c.left || c.right) return PadDirection::None;
    const int x = std::abs(c.stickX), y = std::abs(c.stickY);
    if (x <= kDeadZone && y <= kDeadZone) return PadDirection::None;
    if (x > y) return c.stickX < 0 ? PadDirection::Left : PadDirection::Right;
    if (y > x) return c.stickY < 0 ? PadDirection::Up : PadDirection::Down;
    return PadDirection::None;  // exactly diagonal
}

void GamepadKeys::update(const PadControls& controls, uint64_t clock, std::vector<media::Keystroke>& out) {
    const PadDirection direction = directionOf(controls);
    if (direction != held_) {
        held_ = direction;
        if (direction == PadDirection::None) {
            nextRepeat_ = UINT64_MAX;
        } else {
            out.push_back(arrow(direction));
            nextRepeat_ = clock + kRepeatDelayClocks;
        }
    } else if (held_ != PadDirection::None && clock >= nextRepeat_) {
        // One keystroke per look, as a typematic key gives; a late look
        // does not make up for the ones it missed.
        out.push_back(arrow(held_));
        // Counting from the due time keeps the pace when a look is slightly late. Only a look a
        // whole period or more late restarts the count from its own clock.
        nextRepeat_ += kRepeatPeriodClocks;
        if (nextRepeat_ <= clock) nextRepeat_ = clock + kRepeatPeriodClocks;
    }
    const bool enter = controls.a || controls.start;
    const bool escape = controls.b || controls.back;
    // A and Start share one state, so pressing Start while A is held types no second Enter.
    if (enter && !enter_) out.push_back(kEnter);
    if (escape && !escape_) out.push_back(kEscape);
    enter_ = enter;
    escape_ = escape;
}

uint64_t GamepadKeys::nextRepeat() const { return nextRepeat_; }

}  // namespace hosts
