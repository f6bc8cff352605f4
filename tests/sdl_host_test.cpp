// The desktop host: its keyboard map, picture layout and sound tick count
// on their own, and the real `spiel` program in a real window under Xvfb,
// driven by xdotool and compared with the headless runner.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_keymap.h"
#include "hosts/sdl/sdl_video.h"
#include "media/display/palette.h"
#include "media/display/render.h"
#include "tests/support/game_fixture.h"
#include "tests/support/process.h"
#include "tests/support/system_library_leaks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_picture.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using hosts::sdlkeys::KeyResult;
using media::Keystroke;
using Kind = KeyResult::Kind;

// --- keyboard map ------------------------------------------------------------

struct KeyCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym;
    uint16_t mod;
    Kind kind;
    uint8_t character;
    uint8_t scan;
};

TEST(SdlKeyMap, KeysGiveTheBiosCharacterAndScanCodes) {
    const KeyCase cases[] = {
        {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, Kind::Stroke, 0, 72},
        {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, Kind::Stroke, 0, 80},
        {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, Kind::Stroke, 0, 75},
        {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, Kind::Stroke, 0, 77},
        {"Shift+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LSHIFT, Kind::Stroke, 0, 77},
        {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, Kind::Stroke, 0, 115},
        {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, 0, Kind::Stroke, 0, 72},
        {"keypad 2, Num Lock off", SDL_SCANCODE_KP_2, SDLK_KP_2, 0, Kind::Stroke, 0, 80},
        {"keypad 4, Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, 0, Kind::Stroke, 0, 75},
        {"keypad 6, Num Lock off", SDL_SCANCODE_KP_6, SDLK_KP_6, 0, Kind::Stroke, 0, 77},
        {"keypad 8, Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, Kind::Text, 0, 0x48},
        {"Shift+keypad 8, Num Lock on", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT, Kind::Stroke, 0, 72},
        {"keypad 5, Num Lock off", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, Kind::None, 0, 0},
        {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, Kind::Stroke, 13, 0x1C},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, Kind::Stroke, 13, 0x1C},
        {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RCTRL, Kind::Stroke, 10, 0x1C},
        {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, Kind::Stroke, 27, 1},
        {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, Kind::Stroke, 8, 14},
        {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, Kind::Stroke, 9, 15},
        {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, Kind::Stroke, 0, 15},
        {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, 0, Kind::Text, 0, 0x39},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, Kind::Stroke, 0, 59},
        {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, Kind::Stroke, 0, 68},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, Kind::Stroke, 0, 133},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, Kind::Stroke, 0, 134},
        {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, Kind::Stroke, 0, 84},
        {"Alt+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT, Kind::Stroke, 0, 140},
        {"a", SDL_SCANCODE_A, SDLK_a, 0, Kind::Text, 0, 0x1E},
        {"Shift+a with Caps Lock", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT | KMOD_CAPS, Kind::Text, 0, 0x1E},
        {"Ctrl+a", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, Kind::Stroke, 1, 0x1E},
        {"Ctrl+Shift+c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL | KMOD_LSHIFT, Kind::Stroke, 3, 0x2E},
        // German layout: the key a US keyboard calls Y is Z, and Ctrl+Z is 26.
        {"German Ctrl+Z", SDL_SCANCODE_Y, SDLK_z, KMOD_LCTRL, Kind::Stroke, 26, 0x15},
        {"German Ctrl+Y", SDL_SCANCODE_Z, SDLK_y, KMOD_LCTRL, Kind::Stroke, 25, 0x2C},
        {"German ä key", SDL_SCANCODE_APOSTROPHE, 0xE4, 0, Kind::Text, 0, 0x28},
        {"German < key", SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, 0, Kind::Text, 0, 0x56},
        {"AltGr+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, Kind::Text, 0, 0x10},
        {"Alt+a", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, Kind::Stroke, 0, 0x1E},
        {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, Kind::Stroke, 0, 120},
        {"Ctrl+2", SDL_SCANCODE_2, SDLK_2, KMOD_LCTRL, Kind::Stroke, 0, 3},
        {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, Kind::Break, 0, 70},
        {"Ctrl+Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_RCTRL, Kind::Break, 0, 70},
        {"Ctrl+Shift+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL | KMOD_LSHIFT, Kind::None, 0, 0},
        {"Ctrl+Alt+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL | KMOD_LALT, Kind::None, 0, 0},
        {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, Kind::None, 0, 0},
        {"a key the PC lacks", SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0, Kind::None, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyResult result = hosts::sdlkeys::translateKey(c.scancode, c.sym, c.mod);
        EXPECT_EQ(result.kind, c.kind);
        if (c.kind == Kind::Stroke || c.kind == Kind::Text || c.kind == Kind::Break) {
            EXPECT_EQ(result.stroke.character, c.character);
            EXPECT_EQ(result.stroke.scan, c.scan);
        }
    }
}

TEST(SdlKeyMap, ModifierKeysAloneGiveNothing) {
    for (SDL_Scancode key : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_CAPSLOCK,
                             SDL_SCANCODE_NUMLOCKCLEAR}) {
        EXPECT_TRUE(hosts::sdlkeys::isModifierKey(key)) << SDL_GetScancodeName(key);
    }
    EXPECT_FALSE(hosts::sdlkeys::isModifierKey(SDL_SCANCODE_A));
}

// --- picture layout ----------------------------------------------------------

TEST(SdlPictureLayout, FillsTheLargest4to3RectangleCentred) {
    const struct {
        int outW, outH, srcW, srcH;
        int x, y, w, h, scaleX, scaleY;
        bool exact;
    } cases[] = {
        {1280, 960, 640, 480, 0, 0, 1280, 960, 2, 2, true},
        {640, 480, 640, 480, 0, 0, 640, 480, 1, 1, true},
        {1920, 1080, 640, 480, 240, 0, 1440, 1080, 2, 2, false},  // pillarbox
        {1000, 1000, 640, 400, 0, 125, 1000, 750, 1, 1, false},   // letterbox
        {1280, 960, 320, 200, 0, 0, 1280, 960, 4, 4, false},      // 320x200 pixels are tall
        {1600, 1200, 320, 200, 0, 0, 1600, 1200, 5, 6, true},
        {1280, 960, 640, 400, 0, 0, 1280, 960, 2, 2, false},  // the 80x25 text screen
        {320, 240, 640, 480, 0, 0, 320, 240, 1, 1, false},    // smaller than the source
        {0, 0, 640, 480, 0, 0, 0, 0, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH) + " from " + std::to_string(c.srcW) + "x" +
                     std::to_string(c.srcH));
        const media::PictureLayout l = media::layoutPicture(c.outW, c.outH, c.srcW, c.srcH);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.y, c.y);
        EXPECT_EQ(l.width, c.w);
        EXPECT_EQ(l.height, c.h);
        EXPECT_EQ(l.scaleX, c.scaleX);
        EXPECT_EQ(l.scaleY, c.scaleY);
        EXPECT_EQ(l.exact, c.exact);
    }
}

TEST(SdlPictureLayout, DefaultWindowIsTheLargestWholeMultipleThatFits) {
    const struct {
        int usableW, usableH, scale;
    } cases[] = {
        {1280, 1024, 2}, {1920, 1050, 2}, {2560, 1400, 2}, {2560, 1440, 3},
        {3840, 2160, 4}, {1279, 1024, 1}, {800, 600, 1},   {600, 400, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(media::defaultWindowScale(c.usableW, c.usableH), c.scale) << c.usableW << "x" << c.usableH;
    }
}

// --- the host's event handling, with events pushed in the process ----------

class SdlHostEvents : public ::testing::Test {
protected:
    void SetUp() override {
        if (server_.display().empty()) GTEST_SKIP() << server_.problem();
        server_.useForSdlInThisProcess();
        std::string error;
        host_ = hosts::createSdlHost(error);
        ASSERT_TRUE(host_) << error;
    }

    static void keyDown(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = 0, const char* text = nullptr) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
        if (text) typeText(text);
    }
    static void typeText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
        SDL_PushEvent(&event);
    }

    std::vector<std::pair<int, int>> takeAll() {
        std::vector<std::pair<int, int>> keys;
        while (host_->keyWaiting()) {
            const Keystroke k = host_->takeKey();
            keys.emplace_back(k.character, k.scan);
        }
        return keys;
    }

    testsupport::XvfbServer server_{800, 600};
    testsupport::SystemLibraryLeaksIgnored leaksIgnored_;
    std::unique_ptr<media::Host> host_;
};

TEST_F(SdlHostEvents, KeyEventsAndTheirTextBecomeOneKeystrokeEach) {
    keyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
    keyDown(SDL_SCANCODE_A, SDLK_a, 0, "a");
    keyDown(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, "A");
    keyDown(SDL_SCANCODE_APOSTROPHE, 0xE4, 0, "\xC3\xA4");   // ä on a German keyboard
    keyDown(SDL_SCANCODE_A, SDLK_a, KMOD_LALT, "a");         // the text is the same press again
    keyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);  // nothing by itself
    keyDown(SDL_SCANCODE_RETURN, SDLK_RETURN);
    typeText("\xC3\xBC");  // ü from an input method: no key, no scan code
    const std::vector<std::pair<int, int>> expected = {{0, 77},   {'a', 0x1E}, {'A', 0x1E}, {0x84, 0x28},
                                                       {0, 0x1E}, {13, 0x1C},  {0x81, 0}};
    EXPECT_EQ(takeAll(), expected);
}

TEST_F(SdlHostEvents, CtrlBreakSetsTheRequestAndNeverReachesTheBuffer) {
    keyDown(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL);
    EXPECT_FALSE(host_->keyWaiting());
    EXPECT_TRUE(host_->breakRequested());
    host_->clearBreakRequest();
    EXPECT_FALSE(host_->breakRequested());
}

TEST_F(SdlHostEvents, TheBufferHoldsFifteenKeystrokesAndDropsTheRest) {
    for (int i = 0; i < 20; ++i) keyDown(i < 15 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP, i < 15 ? SDLK_DOWN : SDLK_UP);
    keyDown(SDL_SCANCODE_F11, SDLK_F11);  // the window's own key, never the game's
    const std::vector<std::pair<int, int>> expected(15, {0, 80});
    EXPECT_EQ(takeAll(), expected);
}

struct TickCounter : media::SoundTickHandler {
    std::atomic<uint64_t> ticks{0};
    void onSoundTick() override { ++ticks; }
};

// The dummy audio driver keeps no time: once the first picture is out the
// host gives up on it, lets go of the audio subsystem (and the thread SDL
// keeps there to look for devices), and the clock gives the sound ticks,
// none lost however the waits fall.
TEST_F(SdlHostEvents, WithoutATimingAudioDeviceTheClockGivesEveryTickAndNoAudioThreadStays) {
    media::Framebuffer fb;
    fb.cells.assign(size_t{80} * 25, 0x0720);
    host_->framebufferChanged(fb);
    host_->idle();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    TickCounter counter;
    host_->setSoundTickHandler(&counter);
    uint64_t started = 0;
    {
        media::SoundLock lock(*host_);
        started = host_->now();
        host_->startSoundTicks();
    }
    // Tick n falls at clock n x 2048: ten system ticks from the start, every
    // one of those 320 has come (a busy machine may hand them over late, but
    // all of them), and none before its time.
    const uint64_t target = (started + 10 * media::kClocksPerSystemTick) / media::kClocksPerSoundTick -
                            started / media::kClocksPerSoundTick;
    const uint64_t giveUp = started + 30 * media::kClocksPerSystemTick;
    while (counter.ticks < target && host_->now() < giveUp) {
        EXPECT_LE(counter.ticks, host_->now() / media::kClocksPerSoundTick - started / media::kClocksPerSoundTick);
        host_->wait(giveUp);
    }
    {
        media::SoundLock lock(*host_);
        host_->stopSoundTicks();
    }
    EXPECT_GE(counter.ticks, target);
    const uint64_t atStop = counter.ticks;
    const uint64_t later = host_->now() + 2 * media::kClocksPerSystemTick;
    while (host_->now() < later) host_->wait(later);
    EXPECT_EQ(counter.ticks, atStop);  // stopped means stopped
    host_->setSoundTickHandler(nullptr);
}

// SDL's file driver stands in for a sound card (the machines the tests run
// on have none): the device opens once the first picture is out, closes with
// its subsystem three seconds after the player went off, and opens again
// before the next note, whose ticks then come from it as before.
TEST(SdlHostAudioDevice, ClosesWhileThePlayerIsOffAndOpensAgainBeforeTheNextNote) {
    testsupport::XvfbServer server(640, 480);
    if (server.display().empty()) GTEST_SKIP() << server.problem();
    testsupport::TempDir dir;
    server.useForSdlInThisProcess();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir.path() / "audio.raw").c_str(), 1);
    testsupport::SystemLibraryLeaksIgnored leaksIgnored;
    std::string error;
    std::unique_ptr<media::Host> host = hosts::createSdlHostWithAnyAudioDriver(error);
    ASSERT_TRUE(host) << error;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "opened before the first picture";
    media::Framebuffer fb;
    fb.cells.assign(size_t{80} * 25, 0x0720);
    host->framebufferChanged(fb);
    host->idle();
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    TickCounter counter;
    host->setSoundTickHandler(&counter);
    auto setTicking = [&](bool on) {
        media::SoundLock lock(*host);
        if (on) {
            host->startSoundTicks();
        } else {
            host->stopSoundTicks();
        }
    };
    // Waits until `count` more ticks came, for five seconds at most.
    auto ticksAfter = [&](uint64_t count) {
        const uint64_t from = counter.ticks;
        const uint64_t giveUp = host->now() + 5 * media::kPitHz;
        while (counter.ticks < from + count && host->now() < giveUp) host->wait(giveUp);
        return counter.ticks - from;
    };
    auto idleFor = [&](uint64_t clocks) {
        const uint64_t until = host->now() + clocks;
        while (host->now() < until) host->wait(until);
    };

    setTicking(true);
    EXPECT_GE(ticksAfter(100), 100u);
    setTicking(false);
    idleFor(media::kPitHz);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "closed before the player was off for long";
    idleFor(media::kPitHz * 25 / 10);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "still open with the player off";

    setTicking(true);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "not open again when the next note starts";
    EXPECT_GE(ticksAfter(100), 100u);
    setTicking(false);
    host->setSoundTickHandler(nullptr);
}

TEST_F(SdlHostEvents, TheClockCountsPitClocksAndWaitsReachTheirDeadline) {
    const auto wallStart = std::chrono::steady_clock::now();
    const uint64_t start = host_->now();
    const uint64_t deadline = start + 8 * media::kClocksPerSystemTick;  // eight system ticks, 440 ms
    while (host_->now() < deadline) host_->wait(deadline);
    const uint64_t end = host_->now();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    EXPECT_GE(end, deadline);
    // The rate, not the speed: both clocks are read back to back, so they
    // agree far better than this.
    EXPECT_NEAR(static_cast<double>(end - start) / seconds, static_cast<double>(media::kPitHz), media::kPitHz * 0.01);
}

// A program that draws its frames whole (the level editor) has each shown
// at its next look for keys, all of it, and at once: never in parts as it
// is drawn, and never held back a refresh by a present that changed no
// pixel. The test judges from what the window shows after each call; the
// sleeps only make sure a refresh has passed, which a slow machine cannot
// undo.
TEST_F(SdlHostEvents, WholeFramesAreShownAtTheNextLookForKeysAndNeverInParts) {
    host_->presentWholeFrames();
    // The 640 x 480 mode, black, drawn on in white squares of 16 pixels.
    media::Framebuffer fb;
    fb.graphics = true;
    fb.columns = 80;
    fb.rows = 30;
    fb.width = 640;
    fb.height = 480;
    fb.stride = 80;
    for (auto& plane : fb.planes) plane.assign(size_t{80} * 480, 0);
    auto square = [&fb](size_t column, size_t row) {
        for (size_t y = row * 16; y < row * 16 + 16; ++y) {
            for (auto& plane : fb.planes) {
                plane[y * 80 + column * 2] = 0xFF;
                plane[y * 80 + column * 2 + 1] = 0xFF;
            }
        }
        ++fb.version;
    };
    square(5, 5);  // so that the first picture is not all black
    host_->framebufferChanged(fb);
    host_->keyWaiting();
    const std::optional<std::string> window = server_.waitForWindow(hosts::SdlVideo::kTitle, testsupport::kHangGuard);
    ASSERT_TRUE(window);
    const auto guard = std::chrono::steady_clock::now() + testsupport::kHangGuard;
    auto mismatchesWith = [&](const media::Framebuffer& picture) {
        return testsupport::mismatches(server_.capture(*window), media::renderFramebuffer(picture));
    };
    // The window shows the first picture once it is mapped and the host has
    // seen it exposed.
    while (mismatchesWith(fb) != 0 && std::chrono::steady_clock::now() < guard) host_->keyWaiting();
    ASSERT_EQ(mismatchesWith(fb), 0u);
    // What the host sent reaches the window in the server's own time; the
    // host is not called meanwhile, so a picture not there by the guard
    // never comes.
    auto comes = [&](const media::Framebuffer& picture) {
        while (std::chrono::steady_clock::now() < guard) {
            if (mismatchesWith(picture) == 0) return true;
        }
        return false;
    };

    // One frame drawn in two parts, the first long after the last present.
    const media::Framebuffer before = fb;
    std::this_thread::sleep_for(100ms);
    square(0, 0);
    host_->framebufferChanged(fb);
    EXPECT_EQ(mismatchesWith(before), 0u) << "the first part of a frame was shown before the program looked for keys";
    square(39, 29);
    host_->framebufferChanged(fb);
    host_->keyWaiting();
    EXPECT_TRUE(comes(fb)) << "the frame was not shown whole at the look for keys";

    // Drawn over with the same pixels and shown, then at once a real change.
    std::this_thread::sleep_for(100ms);
    ++fb.version;
    host_->framebufferChanged(fb);
    host_->keyWaiting();
    square(20, 15);
    host_->framebufferChanged(fb);
    host_->keyWaiting();
    EXPECT_TRUE(comes(fb)) << "a present that changed nothing held back the next frame";
}

// --- the real program under Xvfb ---------------------------------------------

constexpr const char* kTitle = "Brinkels Quaderrollen";

// Under the sanitizers the program has its memory errors and its leaks
// caught; leaks of the system libraries beneath SDL are held back by the
// committed suppressions.
std::vector<std::string> sanitizerOptions() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") + "detect_leaks=1",
            std::string("LSAN_OPTIONS=suppressions=") + QR_SOURCE_DIR +
                "/tests/lsan_suppressions.txt:print_suppressions=0"};
}

// The game writes its closing text in the locale's encoding; these tests
// read it as UTF-8.
std::vector<std::string> spielEnvironment(const std::string& display) {
    std::vector<std::string> environment = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", "-WAYLAND_DISPLAY",
                                            "-SDL_VIDEODRIVER", "LC_ALL=C.UTF-8"};
    for (std::string& option : sanitizerOptions()) environment.push_back(std::move(option));
    return environment;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// For a failure's message: whether the program still runs, and if not,
// how it ended.
std::string stateOf(testsupport::BackgroundProgram& program) {
    if (!program.waitForExit(0ms)) return "it still runs";
    return "it ended with exit " + std::to_string(program.result().exitCode) + ": " + program.result().err;
}

class SpielWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new testsupport::XvfbServer(1280, 1024);
        server_->startWindowManager("openbox");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (std::string(QR_SPIEL).empty()) GTEST_SKIP() << "spiel is not built";
        if (server_->display().empty()) GTEST_SKIP() << server_->problem();
        for (const char* tool : {"xdotool", "xwininfo", "import"}) {
            if (!testsupport::haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        }
    }

    std::unique_ptr<testsupport::BackgroundProgram> launch(const std::filesystem::path& dir,
                                                           const std::string& extra = {}) {
        std::vector<std::string> environment = spielEnvironment(server_->display());
        if (!extra.empty()) environment.push_back(extra);
        return std::make_unique<testsupport::BackgroundProgram>(std::vector<std::string>{QR_SPIEL}, dir, environment);
    }

    // Waits until the window shows the picture; the last count of wrong pixels.
    size_t waitForPicture(const std::string& window, const media::RgbImage& expected) {
        size_t wrong = SIZE_MAX;
        const auto until = std::chrono::steady_clock::now() + testsupport::kHangGuard;
        while (std::chrono::steady_clock::now() < until) {
            wrong = testsupport::mismatches(server_->capture(window), expected);
            if (wrong == 0) break;
            std::this_thread::sleep_for(100ms);
        }
        return wrong;
    }

    static testsupport::XvfbServer* server_;
};

testsupport::XvfbServer* SpielWindow::server_ = nullptr;

// True if the running program has a library whose file name contains `part`.
bool hasLibrary(pid_t pid, const std::string& part) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(part, slash) != std::string::npos) return true;
    }
    return false;
}

struct Presentation {
    const char* what;
    const char* environment;
    bool openGl;
};
constexpr Presentation kPresentations[] = {
    {"window surface", "-SDL_FRAMEBUFFER_ACCELERATION", false},
    {"renderer", "SDL_FRAMEBUFFER_ACCELERATION=1", true},
};

// Both ways of showing the picture: the window's own surface by default,
// SDL's renderer where the user asks for acceleration (and where a video
// driver has no surface). Only the renderer brings in OpenGL.
TEST_F(SpielWindow, PlaysLikeTheHeadlessRunnerAndEndsWithTheTitleLine) {
    testsupport::GameDir dir("3\r\n1\r\n");
    const testsupport::GameRun headless = testsupport::runScripted(dir.path(), testsupport::kLevelOneAndBackScript);
    for (const char* shot : {"menu", "level", "moved", "back"}) ASSERT_TRUE(headless.shots.count(shot)) << shot;
    ASSERT_FALSE(game::nonBlankTextLines(headless.finalScreen).empty());

    for (const Presentation& path : kPresentations) {
        SCOPED_TRACE(path.what);
        auto spiel = launch(dir.path(), path.environment);
        const std::optional<std::string> window = server_->waitForWindow(kTitle, testsupport::kHangGuard);
        ASSERT_TRUE(window) << "no window titled " << kTitle;
        EXPECT_EQ(server_->run({"xdotool", "getwindowname", *window}).out, std::string(kTitle) + "\n");
        const std::string info = server_->run({"xwininfo", "-id", *window}).out;
        EXPECT_NE(info.find("Width: 1280"), std::string::npos) << info;
        EXPECT_NE(info.find("Height: 960"), std::string::npos) << info;

        struct Step {
            const char* shot;
            std::vector<std::string> keysAfter;
        };
        const Step steps[] = {{"menu", {"Return"}},
                              {"level", {"Down", "Right", "Right"}},
                              {"moved", {"Escape"}},
                              {"back", {"Up", "Return"}}};
        for (const Step& step : steps) {
            SCOPED_TRACE(step.shot);
            ASSERT_EQ(waitForPicture(*window, media::renderFramebuffer(headless.shots.at(step.shot))), 0u)
                << stateOf(*spiel);
            if (std::string(step.shot) == "menu") {
                EXPECT_EQ(hasLibrary(spiel->pid(), "libGL"), path.openGl);
            }
            ASSERT_TRUE(server_->sendKeys(*window, step.keysAfter));
        }

        ASSERT_TRUE(spiel->waitForExit(testsupport::kHangGuard));
        EXPECT_EQ(spiel->result().exitCode, headless.exitCode);
        EXPECT_EQ(linesOf(spiel->result().out), game::nonBlankTextLines(headless.finalScreen));
        // The dummy audio driver keeps no time: the game says once that it is silent.
        const std::vector<std::string> errLines = linesOf(spiel->result().err);
        ASSERT_EQ(errLines.size(), 1u) << spiel->result().err;
        EXPECT_NE(errLines[0].find("no sound"), std::string::npos);
        EXPECT_FALSE(server_->waitForWindow(kTitle, 0ms));
    }
}

TEST_F(SpielWindow, EndsAtOnceOnSignalsCtrlBreakAndClose) {
    const struct {
        const char* what;
        int signal;  // 0: keys instead
        std::vector<std::string> keys;
        int exitCode;
    } cases[] = {
        {"SIGINT", SIGINT, {}, 130},
        {"SIGTERM", SIGTERM, {}, 143},
        // Break is honoured at the next key taken.
        {"Ctrl+Pause", 0, {"ctrl+Pause", "space"}, 255},
        {"Ctrl+Scroll Lock", 0, {"ctrl+Scroll_Lock", "space"}, 255},
        // The window manager turns Alt+F4 into a close request.
        {"window closed", 0, {"alt+F4"}, 0},
    };
    testsupport::GameDir dir("3\r\n1\r\n");
    for (const Presentation& path : kPresentations) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + path.what);
            if (c.keys == std::vector<std::string>{"alt+F4"} && !server_->hasWindowManager()) continue;
            auto spiel = launch(dir.path(), path.environment);
            const std::optional<std::string> window = server_->waitForWindow(kTitle, testsupport::kHangGuard);
            ASSERT_TRUE(window);
            if (c.signal) {
                spiel->signal(c.signal);
            } else if (c.keys == std::vector<std::string>{"alt+F4"}) {
                ASSERT_TRUE(server_->closeThroughWindowManager(*window));
            } else {
                ASSERT_TRUE(server_->sendKeys(*window, c.keys));
            }
            ASSERT_TRUE(spiel->waitForExit(testsupport::kHangGuard));
            EXPECT_EQ(spiel->result().exitCode, c.exitCode) << spiel->result().err;
            // Still in graphics: no text lines to show.
            EXPECT_EQ(spiel->result().out, "");
            EXPECT_FALSE(server_->waitForWindow(kTitle, 0ms));
        }
    }
}

// The settings file is a pipe whose writer never writes: the game waits in
// its first read, and a signal or a close request still ends it.
TEST_F(SpielWindow, SignalsAndCloseEndAReadThatGetsNoData) {
    const struct {
        const char* what;
        int signal;  // 0: the window is closed instead
        int exitCode;
    } cases[] = {{"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 130}, {"window closed", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.signal == 0 && !server_->hasWindowManager()) continue;
        testsupport::GameDir dir;
        const std::filesystem::path levnum = dir.path() / "levnum";
        std::filesystem::remove(levnum);
        ASSERT_EQ(mkfifo(levnum.c_str(), 0644), 0);
        // Open for writing here and never written to.
        const int writer = open(levnum.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        auto spiel = launch(dir.path());
        const std::optional<std::string> window = server_->waitForWindow(kTitle, testsupport::kHangGuard);
        ASSERT_TRUE(window);
        if (c.signal) {
            spiel->signal(c.signal);
        } else {
            ASSERT_TRUE(server_->closeThroughWindowManager(*window));
        }
        const bool ended = spiel->waitForExit(testsupport::kHangGuard);
        close(writer);
        ASSERT_TRUE(ended) << "the waiting read kept the game running";
        EXPECT_EQ(spiel->result().exitCode, c.exitCode) << spiel->result().err;
    }
}

TEST_F(SpielWindow, F11AndAltEnterToggleFullscreenAndBack) {
    if (!server_->hasWindowManager()) GTEST_SKIP() << "fullscreen needs a window manager (openbox)";
    testsupport::GameDir dir("3\r\n0\r\n");
    for (const Presentation& path : kPresentations) {
        SCOPED_TRACE(path.what);
        auto spiel = launch(dir.path(), path.environment);
        const std::optional<std::string> window = server_->waitForWindow(kTitle, testsupport::kHangGuard);
        ASSERT_TRUE(window);
        auto size = [&] {
            const std::string info = server_->run({"xwininfo", "-id", *window}).out;
            auto field = [&](const std::string& name) {
                const size_t at = info.find(name);
                return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
            };
            return std::to_string(field("Width: ")) + "x" + std::to_string(field("Height: "));
        };
        auto waitForSize = [&](const std::string& want) {
            std::string got;
            const auto until = std::chrono::steady_clock::now() + testsupport::kHangGuard;
            while ((got = size()) != want && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(100ms);
            }
            return got;
        };
        for (const char* toggle : {"F11", "alt+Return"}) {
            SCOPED_TRACE(toggle);
            ASSERT_TRUE(server_->sendKeys(*window, {toggle}));
            EXPECT_EQ(waitForSize("1280x1024"), "1280x1024");
            ASSERT_TRUE(server_->sendKeys(*window, {toggle}));
            EXPECT_EQ(waitForSize("1280x960"), "1280x960");
        }
        spiel->signal(SIGTERM);
        ASSERT_TRUE(spiel->waitForExit(testsupport::kHangGuard));
        EXPECT_EQ(spiel->result().exitCode, 143) << spiel->result().err;
    }
}

// The X server goes away while the game shows a text screen (the fatal
// error of an empty directory, for four seconds): the text still reaches
// the terminal, the loss is one line of the game's own, and the exit
// status is that of a missing display, not Xlib's 1.
TEST(SpielDisplayLost, EndsWithTheScreensTextOneLineAndExit5) {
    if (std::string(QR_SPIEL).empty()) GTEST_SKIP() << "spiel is not built";
    if (!testsupport::haveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    testsupport::TempDir dir;
    const testsupport::GameRun headless = testsupport::runScripted(dir.path(), "wait 1000\nshot fatal\n");
    ASSERT_TRUE(headless.shots.count("fatal"));
    const std::vector<std::string> text = game::nonBlankTextLines(headless.shots.at("fatal"));
    ASSERT_FALSE(text.empty());

    auto server = std::make_unique<testsupport::XvfbServer>(800, 600);
    if (server->display().empty()) GTEST_SKIP() << server->problem();
    testsupport::BackgroundProgram spiel({QR_SPIEL}, dir.path(), spielEnvironment(server->display()));
    const std::optional<std::string> window = server->waitForWindow(kTitle, testsupport::kHangGuard);
    ASSERT_TRUE(window);
    // Until the window shows the text.
    bool shown = false;
    for (const auto until = std::chrono::steady_clock::now() + testsupport::kHangGuard;
         !shown && std::chrono::steady_clock::now() < until;) {
        const media::RgbImage picture = server->capture(*window);
        shown = std::any_of(picture.pixels.begin(), picture.pixels.end(), [](uint32_t p) { return p != 0; });
        if (!shown) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(shown) << "no text in the window";
    server.reset();

    ASSERT_TRUE(spiel.waitForExit(testsupport::kHangGuard)) << "spiel hangs after the display went away";
    EXPECT_EQ(spiel.result().exitCode, 5) << spiel.result().err;
    EXPECT_EQ(linesOf(spiel.result().out), text);
    const std::vector<std::string> err = linesOf(spiel.result().err);
    const auto aboutTheDisplay = std::count_if(
        err.begin(), err.end(), [](const std::string& l) { return l.find("display") != std::string::npos; });
    EXPECT_EQ(aboutTheDisplay, 1) << spiel.result().err;
    EXPECT_EQ(spiel.result().err.find("XIO"), std::string::npos) << spiel.result().err;
}

// The X server goes away while the game starts: before it connects, while
// SDL opens its connections and the window, or just after. Whichever call
// finds it gone, the end is the game's own: exit 5, and on stderr only
// lines of its own (none of Xlib's, nor of a thread ended badly).
TEST(SpielDisplayLost, WhileTheWindowOpensStillEndsWithExit5) {
    if (std::string(QR_SPIEL).empty()) GTEST_SKIP() << "spiel is not built";
    testsupport::GameDir dir("3\r\n1\r\n");
    std::vector<std::string> otherEnds;
    // The moments are spread over the first 400 ms, which the start-up takes
    // on an idle machine; on a loaded one they fall earlier in it.
    for (int run = 0; run < 40; ++run) {
        auto server = std::make_unique<testsupport::XvfbServer>(800, 600);
        if (server->display().empty()) GTEST_SKIP() << server->problem();
        testsupport::BackgroundProgram spiel({QR_SPIEL}, dir.path(), spielEnvironment(server->display()));
        std::this_thread::sleep_for(std::chrono::milliseconds(run * 10));
        server.reset();
        ASSERT_TRUE(spiel.waitForExit(testsupport::kHangGuard)) << "spiel hangs after the display went away";
        const std::vector<std::string> err = linesOf(spiel.result().err);
        const bool ownLines =
            std::all_of(err.begin(), err.end(), [](const std::string& l) { return l.rfind("spiel: ", 0) == 0; });
        if (spiel.result().exitCode != 5 || !ownLines) {
            otherEnds.push_back("after " + std::to_string(run * 10) + " ms: exit " +
                                std::to_string(spiel.result().exitCode) + ", " + spiel.result().err);
        }
    }
    EXPECT_EQ(otherEnds, std::vector<std::string>{});
}

TEST(SpielWithoutDisplay, SaysSoOnOneLineAndExitsWith5) {
    if (std::string(QR_SPIEL).empty()) GTEST_SKIP() << "spiel is not built";
    testsupport::GameDir dir;
    std::vector<std::string> environment = {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER",
                                            "SDL_AUDIODRIVER=dummy"};
    for (std::string& option : sanitizerOptions()) environment.push_back(std::move(option));
    testsupport::BackgroundProgram spiel({QR_SPIEL}, dir.path(), environment);
    ASSERT_TRUE(spiel.waitForExit(testsupport::kHangGuard)) << "spiel hangs without a display";
    EXPECT_EQ(spiel.result().exitCode, 5);
    EXPECT_EQ(spiel.result().out, "");
    const std::vector<std::string> lines = linesOf(spiel.result().err);
    ASSERT_EQ(lines.size(), 1u) << spiel.result().err;
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
}

}  // namespace
