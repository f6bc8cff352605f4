#pragma once
// The browser's key events as the PC keyboard gives them: the event's code
// through the shared key table, the layout's character for keys that type
// one, the 15-keystroke buffer and Ctrl+Break.

#include <cstdint>
#include <string_view>

#include "media/host.h"
#include "media/input/key_buffer.h"

namespace hosts::web {

// The shift state of a key event, as bits (the page packs them the same way).
enum ModifierBits : unsigned {
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
    kAltGraph = 8,
    kNumLock = 16,
};

class WebKeyboard {
public:
    // One keydown (auto-repeats included, each one keystroke): `code` is
    // KeyboardEvent.code, `key` KeyboardEvent.key in UTF-8 (the layout's
    // character, or a name such as "Shift").
    void keyDown(std::string_view code, unsigned modifiers, std::string_view key);

    bool waiting() const { return !buffer_.empty(); }
    size_t size() const { return buffer_.size(); }
    media::Keystroke take() { return buffer_.take(); }
    bool breakRequested() const { return break_; }
    void clearBreakRequest() { break_ = false; }

private:
    media::KeyBuffer buffer_;
    bool break_ = false;
};

}  // namespace hosts::web
