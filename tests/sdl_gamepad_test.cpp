// Gamepads: what their controls type, the typematic repeat on the host's
// clock, and pads plugged in and out, through SDL's virtual joystick in this
// process; and level 1 played by pad in a real window, its picture the
// headless runner's for the same keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "game/game.h"
#include "hosts/sdl/gamepad_keys.h"
#include "hosts/sdl/sdl_gamepads.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_video.h"
#include "tests/support/game_fixture.h"
#include "tests/support/system_library_leaks.h"
#include "tests/support/window_picture.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using hosts::GamepadKeys;
using hosts::PadControls;
using hosts::PadDirection;
using media::Keystroke;

using Strokes = std::vector<std::pair<int, int>>;
const std::pair<int, int> kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77}, kEnter{13, 0x1C}, kEscape{27, 1};

Strokes strokesOf(const std::vector<Keystroke>& keys) {
    Strokes out;
    for (const Keystroke& k : keys) out.emplace_back(k.character, k.scan);
    return out;
}

// --- the mapping, without SDL ---------------------------------------------------

TEST(GamepadKeys, DpadFirstThenTheStickBeyondItsDeadZoneAlongItsDominantAxis) {
    const int third = 32768 / 3;
    const struct {
        const char* what = nullptr;
        PadControls controls;
        PadDirection direction = PadDirection::None;
    } cases[] = {
        {"nothing", {}, PadDirection::None},
        {"D-pad up", {.up = true}, PadDirection::Up},
        {"D-pad down", {.down = true}, PadDirection::Down},
        {"D-pad left", {.left = true}, PadDirection::Left},
        {"D-pad right", {.right = true}, PadDirection::Right},
        {"D-pad diagonal", {.up = true, .right = true}, PadDirection::None},
        {"D-pad against the stick", {.left = true, .stickX = 32767}, PadDirection::Left},
        {"stick inside the dead zone", {.stickX = third, .stickY = -third}, PadDirection::None},
        {"stick just beyond it", {.stickX = third + 1}, PadDirection::Right},
        {"stick left", {.stickX = -32768}, PadDirection::Left},
        {"stick up (y grows downwards)", {.stickY = -20000}, PadDirection::Up},
        {"stick down", {.stickY = 20000}, PadDirection::Down},
        {"mostly right, a little down", {.stickX = 20000, .stickY = 15000}, PadDirection::Right},
        {"mostly up, a little left", {.stickX = -15000, .stickY = -20000}, PadDirection::Up},
        {"exactly diagonal", {.stickX = 20000, .stickY = 20000}, PadDirection::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hosts::directionOf(c.controls), c.direction) << c.what;
    }
}

TEST(GamepadKeys, ButtonsTypeOncePerPress) {
    const struct {
        const char* what;
        PadControls controls;
        Strokes strokes;
    } cases[] = {
        {"A", {.a = true}, {kEnter}},
        {"Start", {.start = true}, {kEnter}},
        {"B", {.b = true}, {kEscape}},
        {"Back", {.back = true}, {kEscape}},
        {"A and Start together", {.a = true, .start = true}, {kEnter}},
        {"A and B together", {.a = true, .b = true}, {kEnter, kEscape}},
        {"D-pad up", {.up = true}, {kUp}},
        {"stick left", {.stickX = -30000}, {kLeft}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GamepadKeys keys;
        std::vector<Keystroke> out;
        keys.update(c.controls, 0, out);
        EXPECT_EQ(strokesOf(out), c.strokes);
        // Held for a whole second of looks every 10 ms: buttons never repeat.
        out.clear();
        for (uint64_t t = 1; t <= 100; ++t) keys.update(c.controls, t * media::kPitHz / 100, out);
        for (const auto& stroke : strokesOf(out)) EXPECT_TRUE(stroke != kEnter && stroke != kEscape);
        // Released and pressed again: once more.
        out.clear();
        keys.update({}, 2 * media::kPitHz, out);
        keys.update(c.controls, 2 * media::kPitHz + 1, out);
        EXPECT_EQ(strokesOf(out), c.strokes);
    }
}

// The times (in looks every 10 ms) at which a direction held from look 0
// types.
std::vector<int> repeatLooks(int looksHeld, int lookMs = 10) {
    GamepadKeys keys;
    std::vector<int> at;
    for (int look = 0; look <= looksHeld + 50; ++look) {
        std::vector<Keystroke> out;
        PadControls controls;
        controls.right = look <= looksHeld;
        keys.update(controls, static_cast<uint64_t>(look) * lookMs * media::kPitHz / 1000, out);
        for (size_t i = 0; i < out.size(); ++i) at.push_back(look);
    }
    return at;
}

TEST(GamepadKeys, AHeldDirectionTypesAtOnceThenAfterHalfASecondTenASecondUntilReleased) {
    // 1.25 s: at 0, 0.5, 0.6, ... 1.2 s; nothing after the release.
    EXPECT_EQ(repeatLooks(125), (std::vector<int>{0, 50, 60, 70, 80, 90, 100, 110, 120}));
    // Let go before the delay: one keystroke.
    EXPECT_EQ(repeatLooks(40), (std::vector<int>{0}));
    // Looked at only every 16 ms, the repeats keep their rate on average.
    const std::vector<int> slow = repeatLooks(125, 16);
    ASSERT_GE(slow.size(), 2u);
    EXPECT_EQ(slow.front(), 0);
    EXPECT_GE(slow[1] * 16, 500);
    EXPECT_EQ(slow.size(), 1u + 1u + (125 * 16 - 500) / 100);
}

TEST(GamepadKeys, TurningToAnotherDirectionTypesItAtOnceAndRestartsTheDelay) {
    GamepadKeys keys;
    std::vector<Keystroke> out;
    const auto ms = [](uint64_t n) { return n * media::kPitHz / 1000; };
    keys.update({.right = true}, 0, out);
    keys.update({.right = true}, ms(550), out);  // the first repeat
    keys.update({.down = true}, ms(560), out);   // rolled over to Down
    keys.update({.down = true}, ms(1000), out);  // still inside Down's delay
    keys.update({.down = true}, ms(1060), out);  // Down's first repeat
    EXPECT_EQ(strokesOf(out), (Strokes{kRight, kRight, kDown, kDown}));
    EXPECT_EQ(keys.nextRepeat(), ms(560) + GamepadKeys::kRepeatDelayClocks + GamepadKeys::kRepeatPeriodClocks);
}

// --- the host with a virtual pad --------------------------------------------------

// A virtual pad laid out as SDL's standard controller: its buttons and axes
// in SDL's order, so that SDL gives it the standard mapping.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    VirtualPad(VirtualPad&&) = delete;
    VirtualPad& operator=(VirtualPad&&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, a, value); }
    void unplug() {
        if (!joystick_) return;
        SDL_JoystickClose(joystick_);
        SDL_JoystickDetachVirtual(index_);
        joystick_ = nullptr;
    }

private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

class SdlHostGamepad : public ::testing::Test {
protected:
    void SetUp() override {
        if (server_.display().empty()) GTEST_SKIP() << server_.problem();
        server_.useForSdlInThisProcess();
        std::string error;
        host_ = hosts::createSdlHost(error);
        ASSERT_TRUE(host_) << error;
        host_->keyWaiting();  // the host starts its gamepad support at its first look for input
    }

    // Lets the host look at the pad for a while on its clock, the last look
    // at its end or later, however late this thread runs: a look due within
    // the span is taken. The keystrokes it typed.
    Strokes runFor(std::chrono::milliseconds span) {
        Strokes keys;
        const uint64_t until = host_->now() + static_cast<uint64_t>(span.count()) * media::kPitHz / 1000;
        for (bool last = false; !last;) {
            last = host_->now() >= until;
            while (host_->keyWaiting()) {
                const Keystroke k = host_->takeKey();
                keys.emplace_back(k.character, k.scan);
            }
            if (!last) host_->wait(until);
        }
        return keys;
    }

    testsupport::XvfbServer server_{800, 600};
    testsupport::SystemLibraryLeaksIgnored leaksIgnored_;
    std::unique_ptr<media::Host> host_;
};

TEST_F(SdlHostGamepad, EachControlTypesItsKeystroke) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    runFor(300ms);  // the next hot-plug look finds it
    const struct {
        const char* what;
        SDL_GameControllerButton button;  // SDL_CONTROLLER_BUTTON_INVALID: the axis instead
        SDL_GameControllerAxis axis;
        int16_t value;
        Strokes strokes;
    } cases[] = {
        {"D-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, {}, 0, {kUp}},
        {"D-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, {}, 0, {kDown}},
        {"D-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {}, 0, {kLeft}},
        {"D-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {}, 0, {kRight}},
        {"A", SDL_CONTROLLER_BUTTON_A, {}, 0, {kEnter}},
        {"Start", SDL_CONTROLLER_BUTTON_START, {}, 0, {kEnter}},
        {"B", SDL_CONTROLLER_BUTTON_B, {}, 0, {kEscape}},
        {"Back", SDL_CONTROLLER_BUTTON_BACK, {}, 0, {kEscape}},
        {"X", SDL_CONTROLLER_BUTTON_X, {}, 0, {}},
        {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}, 0, {}},
        {"stick right", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTX, 30000, {kRight}},
        {"stick up", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTY, -30000, {kUp}},
        {"stick barely moved", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTX, 8000, {}},
        {"right stick", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_RIGHTX, 30000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.button != SDL_CONTROLLER_BUTTON_INVALID) {
            pad.button(c.button, true);
        } else {
            pad.axis(c.axis, c.value);
        }
        Strokes typed = runFor(100ms);
        if (c.button != SDL_CONTROLLER_BUTTON_INVALID) {
            pad.button(c.button, false);
        } else {
            pad.axis(c.axis, 0);
        }
        const Strokes after = runFor(50ms);
        typed.insert(typed.end(), after.begin(), after.end());
        EXPECT_EQ(typed, c.strokes);
    }
}

TEST_F(SdlHostGamepad, HeldDirectionsRepeatOnTheHostClockAndStopWhenThePadGoes) {
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->plugged()) << SDL_GetError();
    runFor(300ms);
    pad->button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    // Each keystroke stamped with the host's clock as it is taken.
    std::vector<uint64_t> at;
    const uint64_t pressed = host_->now();
    while (host_->now() < pressed + media::kPitHz * 125 / 100) {
        while (host_->keyWaiting()) {
            EXPECT_EQ(host_->takeKey().scan, 77);
            at.push_back(host_->now() - pressed);
        }
        host_->idle();
    }
    ASSERT_GE(at.size(), 3u);
    // The first at the first look, before any repeat is due (a loaded
    // machine may make that look late), the next never before half a
    // second, each later one on its tenth-of-a-second step; a late look
    // does not type twice.
    EXPECT_LT(at[0], GamepadKeys::kRepeatDelayClocks);
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i], GamepadKeys::kRepeatDelayClocks + (i - 1) * GamepadKeys::kRepeatPeriodClocks) << i;
    }
    EXPECT_LE(at.size(), 9u);

    // Unplugged while held: the repeat stops.
    pad->unplug();
    runFor(20ms);
    EXPECT_EQ(runFor(700ms), Strokes{});

    // Plugged in again while the program runs: it types again.
    pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->plugged());
    runFor(300ms);
    pad->button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(runFor(100ms), Strokes{kEnter});
}

// --- level 1 by pad in a real window ------------------------------------------

// The desktop host as the game uses it, noting on its clock when the game
// last called in for input: the host looks at the pads in those calls, so a
// call begun a pace after a press or release has seen it once it returns
// (noted only then, as the look is made inside the call).
class LookNotingHost final : public media::Host {
public:
    explicit LookNotingHost(media::Host& host) : host_(host) {}
    // The host's clock at the start of the latest call that looked at the
    // pads and has returned.
    uint64_t lastLook() const { return lastLook_; }
    uint64_t clock() { return host_.now(); }

    bool keyWaiting() override {
        const uint64_t entered = host_.now();
        const bool waiting = host_.keyWaiting();
        lastLook_ = entered;
        return waiting;
    }
    media::Keystroke takeKey() override { return host_.takeKey(); }
    bool breakRequested() override { return host_.breakRequested(); }
    void clearBreakRequest() override { host_.clearBreakRequest(); }
    uint64_t now() override { return host_.now(); }
    void idle() override {
        const uint64_t entered = host_.now();
        host_.idle();
        lastLook_ = entered;
    }
    void wait(uint64_t deadline) override {
        const uint64_t entered = host_.now();
        host_.wait(deadline);
        lastLook_ = entered;
    }
    void setSoundTickHandler(media::SoundTickHandler* handler) override { host_.setSoundTickHandler(handler); }
    void startSoundTicks() override { host_.startSoundTicks(); }
    void stopSoundTicks() override { host_.stopSoundTicks(); }
    void setTone(uint16_t divisor) override { host_.setTone(divisor); }
    void lockSound() override { host_.lockSound(); }
    void unlockSound() override { host_.unlockSound(); }
    void framebufferChanged(const media::Framebuffer& fb) override { host_.framebufferChanged(fb); }
    void waitUntilReadable(int fd) override { host_.waitUntilReadable(fd); }
    bool tracing() const override { return host_.tracing(); }
    void trace(std::string_view line) override { host_.trace(line); }

private:
    media::Host& host_;
    std::atomic<uint64_t> lastLook_{0};
};

class SdlGameByPad : public ::testing::Test {
protected:
    void SetUp() override {
        if (server_.display().empty()) GTEST_SKIP() << server_.problem();
        for (const char* tool : {"xdotool", "import"}) {
            if (!testsupport::haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        server_.useForSdlInThisProcess();
    }

    testsupport::XvfbServer server_{1280, 1024};
    testsupport::SystemLibraryLeaksIgnored leaksIgnored_;
};

TEST_F(SdlGameByPad, PlaysLikeTheHeadlessRunnerForTheSameKeys) {
    testsupport::GameDir dir("3\r\n1\r\n");
    const testsupport::GameRun headless = testsupport::runScripted(dir.path(), testsupport::kLevelOneAndBackScript);
    for (const char* shot : {"menu", "level", "moved", "back"}) ASSERT_TRUE(headless.shots.count(shot)) << shot;

    std::string error;
    std::unique_ptr<media::Host> host = hosts::createSdlHost(error);
    ASSERT_TRUE(host) << error;
    host->keyWaiting();  // gamepad support on, so that the pad can be made

    // The pad is pressed from another thread while the game runs on this
    // one, each step once the window shows the picture before it.
    LookNotingHost game(*host);
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    std::atomic<int> stepsDone{0};
    std::atomic<size_t> lastWrong{0};
    std::thread player([&] {
        const std::optional<std::string> window =
            server_.waitForWindow(hosts::SdlVideo::kTitle, testsupport::kHangGuard);
        if (!window) return;
        // Each change of the pad is held until the game has called in for
        // input a pace after it, however slowly this thread or the game's
        // runs; a press is let go then, well short of a repeat.
        auto holdUntilSeen = [&] {
            const uint64_t changed = game.clock();
            const auto until = std::chrono::steady_clock::now() + testsupport::kHangGuard;
            while (game.lastLook() < changed + hosts::SdlGamepads::kPaceClocks &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(1ms);
            }
        };
        auto press = [&](SDL_GameControllerButton b) {
            pad.button(b, true);
            holdUntilSeen();
            pad.button(b, false);
            holdUntilSeen();
        };
        const std::pair<const char*, std::vector<SDL_GameControllerButton>> steps[] = {
            {"menu", {SDL_CONTROLLER_BUTTON_A}},
            {"level",
             {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT}},
            {"moved", {SDL_CONTROLLER_BUTTON_B}},
            {"back", {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_START}},
        };
        for (const auto& [shot, buttons] : steps) {
            const media::RgbImage expected = media::renderFramebuffer(headless.shots.at(shot));
            size_t wrong = SIZE_MAX;
            for (auto until = std::chrono::steady_clock::now() + testsupport::kHangGuard;
                 std::chrono::steady_clock::now() < until;) {
                if ((wrong = testsupport::mismatches(server_.capture(*window), expected)) == 0) break;
                std::this_thread::sleep_for(100ms);
            }
            lastWrong = wrong;
            if (wrong != 0) break;
            for (SDL_GameControllerButton b : buttons) press(b);
            ++stepsDone;
        }
        if (stepsDone < 4) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);  // ends the game so that the test can say where it stopped
        }
    });
    const game::GameEnd end = game::runGame(game, dir.path());
    player.join();
    EXPECT_EQ(stepsDone, 4) << "the window did not show shot " << stepsDone << " (" << lastWrong << " pixels differ)";
    EXPECT_EQ(end.exitCode, headless.exitCode);
    EXPECT_EQ(game::nonBlankTextLines(end.finalScreen), game::nonBlankTextLines(headless.finalScreen));
}

}  // namespace
