#include "hosts/sdl/sdl_keyboard.h"

#include "hosts/sdl/sdl_keymap.h"
#include "media/display/cp437.h"

namespace hosts {

bool SdlKeyboard::keyDown(const SDL_KeyboardEvent& key) {
    const SDL_Scancode scancode = key.keysym.scancode;
    if (sdlkeys::isModifierKey(scancode)) return false;
    const uint16_t mod = key.keysym.mod;
    const bool plainF11 = scancode == SDL_SCANCODE_F11 && !(mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT));
    const bool altEnter = (mod & KMOD_ALT) && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER);
    if (plainF11 || altEnter) {
        // The window's own keys: they never reach the game, nor does the
        // text SDL may send after them.
        acceptText_ = false;
        return key.repeat == 0;
    }
    const sdlkeys::KeyResult result = sdlkeys::translateKey(scancode, key.keysym.sym, mod);
    // With Alt or Ctrl held, the text that may follow is this key again;
    // after other keys it comes from an input method, with no key of its own.
    const bool text = result.kind == sdlkeys::KeyResult::Kind::Text;
    acceptText_ = text || !(mod & (KMOD_LALT | KMOD_CTRL));
    textScan_ = text ? result.stroke.scan : 0;
    switch (result.kind) {
        case sdlkeys::KeyResult::Kind::Stroke: buffer_.push(result.stroke); break;
        case sdlkeys::KeyResult::Kind::Break: break_ = true; break;
        case sdlkeys::KeyResult::Kind::Text:
        case sdlkeys::KeyResult::Kind::None: break;
    }
    return false;
}

void SdlKeyboard::text(const char* utf8) {
    if (!acceptText_) return;
    for (char c : media::cp437::fromUtf8(utf8)) buffer_.push({static_cast<uint8_t>(c), textScan_});
    textScan_ = 0;
}

}  // namespace hosts
