#pragma once
// Scripts for headless runs: timed keystrokes and screenshots, one command a
// line. Parsing and scheduling only; what a shot does is up to the caller.
//
//   wait MS        let MS milliseconds of virtual time pass
//   key NAME...    type keystrokes one after another at the current moment
//   shot NAME      take a screenshot called NAME at the current moment
//   click X Y [left|right]      press and let go of a pointer button at
//                               (X, Y), in pixels of the 640 x 480 picture
//   drag X1 Y1 X2 Y2 [left|right]  press at (X1, Y1), move to (X2, Y2),
//                               let go there
//
// A word beginning with # starts a comment that runs to the end of the line.

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/pit_clock.h"

namespace werkzeug {

// One keystroke of a script: a key for the keyboard buffer, or Ctrl+Break,
// which never reaches the buffer.
struct ScriptKey {
    bool ctrlBreak = false;
    media::Keystroke stroke{0, 0};
};

// Enter, Escape, Up, Down, Left, Right, PageUp, PageDown, Home, End,
// Insert, Delete, Space, Tab, Backspace, F1 to F12, CtrlBreak, Ctrl+ and a
// letter, or one printable ASCII character (US layout scan codes).
std::optional<ScriptKey> keyByName(std::string_view name);

struct ScriptCommand {
    enum class Kind { Wait, Key, Shot, Pointer };
    Kind kind = Kind::Wait;
    uint64_t milliseconds = 0;                 // Wait
    std::vector<ScriptKey> keys;               // Key
    std::string shotName;                      // Shot
    std::vector<media::PointerEvent> pointer;  // Pointer: a click's or a drag's events in order
    int line = 0;
};

struct ScriptError : std::runtime_error {
    ScriptError(int line, const std::string& message);
    int line;
};

// The most milliseconds a script's waits may add up to: the clock of the
// last command must fit the 64 bits of the PIT clock count.
inline constexpr uint64_t kLongestScript = (UINT64_MAX - 500) / media::kPitHz;

// Throws ScriptError for an unknown command, key name or malformed argument,
// and for waits that add up to more than kLongestScript.
std::vector<ScriptCommand> parseScript(std::istream& in);
std::vector<ScriptCommand> parseScript(std::string_view text);

// Milliseconds since the start as PIT clocks, rounded to the nearest clock.
uint64_t millisecondsToClocks(uint64_t ms);

// Puts the script's keystrokes and shots on the host's timeline. Returns the
// clock at which the last command falls.
uint64_t scheduleScript(hosts::HeadlessHost& host, const std::vector<ScriptCommand>& script,
                        const std::function<void(const std::string& shotName)>& shot);

}  // namespace werkzeug
