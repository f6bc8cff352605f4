#pragma once
// SDL's key and text events as the PC keyboard gives them: keystrokes into
// the 15-keystroke buffer, Ctrl+Break, and the window's own keys (F11 and
// Alt+Enter), which never reach the game. Plain logic on SDL's event
// structs, so it is tested without a display.

#include <SDL.h>

#include <cstdint>

#include "media/host.h"
#include "media/input/key_buffer.h"

namespace hosts {

class SdlKeyboard {
public:
    // One SDL_KEYDOWN (repeats included). True when it is the key that
    // switches the window between full screen and a window, pressed anew.
    bool keyDown(const SDL_KeyboardEvent& key);
    // One SDL_TEXTINPUT, in UTF-8.
    void text(const char* utf8);
    // A keystroke from elsewhere (a gamepad) into the same buffer.
    void push(media::Keystroke key) { buffer_.push(key); }

    bool waiting() const { return !buffer_.empty(); }
    media::Keystroke take() { return buffer_.take(); }
    bool breakRequested() const { return break_; }
    void clearBreakRequest() { break_ = false; }

private:
    media::KeyBuffer buffer_;
    bool break_ = false;
    bool acceptText_ = true;  // text input now is a character to keep
    uint8_t textScan_ = 0;    // the scan code of the key that types it
};

}  // namespace hosts
