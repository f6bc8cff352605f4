// SDL's key and text events into BIOS keystrokes, without a display: the
// events are made here as SDL would send them. What a key types comes as
// a key event and then, for keys with a character, a text event; which of
// the two becomes the keystroke, and when the text is dropped, is what
// these cases pin down.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/sdl/sdl_keyboard.h"

namespace {

using hosts::SdlKeyboard;
using media::Keystroke;

// Built on a zeroed event, so fields not set here stay 0. A held key differs from a fresh press
// only in repeat, which is why that is a parameter of its own.
SDL_Event keyDown(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

SDL_Event textInput(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the array holds; the zeroed event supplies the terminating
    // null even when longer text is cut.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// The outcome of one event sequence: the keystrokes in the order they were buffered, how often
// keyDown() returned true, and whether a break was pending at the end.
struct Typed {
    std::vector<Keystroke> strokes;
    int toggles = 0;
    bool breaks = false;
};

// As the host hands the events on.
Typed type(SdlKeyboard& keyboard, const std::vector<SDL_Event>& events) {
    Typed typed;
    for (const SDL_Event& event : events) {
        // The call itself feeds the keyboard; its true result marks a key the window takes for
        // itself, such as F11, and is counted.
        if (event.type == SDL_KEYDOWN && keyboard.keyDown(event.key)) ++typed.toggles;
        // Order matters: whether this text becomes a keystroke, and with which scan code, depends
        // on the key event handed over before it.
        if (event.type == SDL_TEXTINPUT) keyboard.text(event.text.text);
    }
    while (keyboard.waiting()) typed.strokes.push_back(keyboard.take());
    typed.breaks = keyboard.breakRequested();
    return typed;
}

// Compared as text so that a failure shows both lists readably: Enter, {13, 0x1C}, gives
// "(13,28)", and an empty list gives "nothing".
std::string describe(const std::vector<Keystroke>& strokes) {
    std::string text;
    for (const Keystroke& k : strokes) text += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
    return text.empty() ? "nothing" : text;
}

TEST(SdlKeyboard, EventsGiveTheBiosKeystrokes) {
    const struct {
        const char* what;
        std::vector<SDL_Event> events;
        // Character first, then scan code. In the umlaut row the two UTF-8 bytes C3 A4 must become
        // the single character 0x84, with scan code 0x28 from the key event.
        std::vector<Keystroke> strokes;
        // Rows that leave out the last two members expect no toggle and no break.
        int toggles = 0;
        bool breaks = false;
    } cases[] = {
        {"Enter", {keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {{13, 0x1C}}},
        {"Right", {keyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}, {{0, 77}}},
        {"a letter, key then text", {keyDown(SDL_SCANCODE_A, SDLK_a), textInput("a")}, {{'a', 0x1E}}},
        {"a letter's key alone types nothing yet", {keyDown(SDL_SCANCODE_A, SDLK_a)}, {}},
        {"an umlaut in code page 437", {keyDown(SDL_SCANCODE_APOSTROPHE, 0xE4), textInput("\xC3\xA4")}, {{0x84, 0x28}}},
        {"text from an input method has no scan code", {textInput("b")}, {{'b', 0}}},
        {"Alt+letter is a keystroke; the text after it is dropped",
         {keyDown(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), textInput("a")},
         {{0, 0x1E}}},
        {"Ctrl+Z is a keystroke; the text after it is dropped",
         {keyDown(SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL), textInput("z")},
         {{26, 0x2C}}},
        {"a modifier alone", {keyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
        {"F11 is the window's and its text is dropped", {keyDown(SDL_SCANCODE_F11, SDLK_F11), textInput("x")}, {}, 1},
        {"a held F11 switches once",
         {keyDown(SDL_SCANCODE_F11, SDLK_F11), keyDown(SDL_SCANCODE_F11, SDLK_F11, 0, true)},
         {},
         1},
        {"Shift+F11 reaches the game", {keyDown(SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT)}, {{0, 135}}},
        {"Alt+Enter is the window's", {keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {}, 1},
        {"Alt+keypad Enter is the window's", {keyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT)}, {}, 1},
        {"Ctrl+Pause breaks", {keyDown(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL)}, {}, 0, true},
        {"Pause alone", {keyDown(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new keyboard for each case, so that a letter key still without its text, or a pending
        // break, cannot affect the next row.
        SdlKeyboard keyboard;
        const Typed typed = type(keyboard, c.events);
        EXPECT_EQ(describe(typed.strokes), describe(c.strokes));
        EXPECT_EQ(typed.toggles, c.toggles);
        EXPECT_EQ(typed.breaks, c.breaks);
    }
}

// The buffer holds 15 keystrokes: of 20 presses of Right the first 15 stay, one is taken, and
// Escape fills the free place, making 15 again.
TEST(SdlKeyboard, AFullBufferDropsWhatIsTypedAndEachRepeatCounts) {
    SdlKeyboard keyboard;
    keyboard.keyDown(keyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT).key);
    // Repeats are buffered like first presses; these 19 make 20 in all, five more than fit.
    for (int i = 0; i < 19; ++i) keyboard.keyDown(keyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, true).key);
    keyboard.text("q");  // lost: the buffer is full
    // Drops the oldest keystroke to free one place; without this Escape would be lost too.
    keyboard.take();
    keyboard.keyDown(keyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE).key);
    std::vector<Keystroke> got;
    while (keyboard.waiting()) got.push_back(keyboard.take());
    // Must stop the test on failure, since front() and back() need a vector that is not empty.
    ASSERT_EQ(got.size(), 15u);
    EXPECT_EQ(got.front().scan, 77);
    EXPECT_EQ(got.back().character, 27);
}

}  // namespace
