#include "hosts/sdl/sdl_gamepads.h"

#include <algorithm>
#include <climits>

namespace hosts {

namespace {

PadControls controlsOf(SDL_GameController* c) {
    auto pressed = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    PadControls controls;
    controls.up = pressed(SDL_CONTROLLER_BUTTON_DPAD_UP);
    controls.down = pressed(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    controls.left = pressed(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    controls.right = pressed(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    controls.stickX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    controls.stickY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    controls.a = pressed(SDL_CONTROLLER_BUTTON_A);
    controls.b = pressed(SDL_CONTROLLER_BUTTON_B);
    controls.start = pressed(SDL_CONTROLLER_BUTTON_START);
    controls.back = pressed(SDL_CONTROLLER_BUTTON_BACK);
    return controls;
}

}  // namespace

SdlGamepads::~SdlGamepads() {
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlGamepads::start() {
    if (started_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    // State is read, not delivered: with these off SDL's event wait sleeps
    // on the display connection again, and the pump leaves the pads alone.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    started_ = true;
    return true;
}

void SdlGamepads::dropUnplugged() {
    for (auto pad = pads_.begin(); pad != pads_.end();) {
        if (SDL_GameControllerGetAttached(pad->controller)) {
            ++pad;
            continue;
        }
        SDL_GameControllerClose(pad->controller);
        pad = pads_.erase(pad);
    }
}

// Telling a game controller from another joystick searches SDL's whole
// mapping table, so new pads are looked for less often than pads are read.
void SdlGamepads::takeInPlugged() {
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; })) continue;
        if (SDL_GameController* controller = SDL_GameControllerOpen(i)) pads_.push_back({controller, id, {}});
    }
}

void SdlGamepads::update(uint64_t clock, std::vector<media::Keystroke>& out) {
    if (!started_ || clock < nextLook_) return;
    // Reads the devices and finds pads plugged in or out since the last look.
    SDL_GameControllerUpdate();
    dropUnplugged();
    if (clock >= nextHotPlugLook_) {
        takeInPlugged();
        nextHotPlugLook_ = clock + kHotPlugLookClocks;
    }
    for (Pad& pad : pads_) pad.keys.update(controlsOf(pad.controller), clock, out);
    nextLook_ = pads_.empty() ? nextHotPlugLook_ : clock + kPaceClocks;
}

int SdlGamepads::millisecondsUntilDue(uint64_t clock) const {
    if (pads_.empty()) return INT32_MAX;
    if (clock >= nextLook_) return 0;
    return static_cast<int>(((nextLook_ - clock) * 1000 + media::kPitHz - 1) / media::kPitHz);
}

}  // namespace hosts
