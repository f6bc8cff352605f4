// baukasten in a real window under Xvfb, driven by xdotool: clicks and drags
// on the scaled picture draw the same board as the headless run of the same
// pointer script, and the same file is saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "media/display/picture_layout.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window_picture.h"
#include "tests/support/xvfb.h"
#include "tools/export/png_io.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Brinkels Quaderrollen - Baukasten";

// The shipped pictures, l1 and l2, and a level count of 2: PageDown twice
// opens the new level 3.
void makeGameDir(const fs::path& dir) {
    for (const char* name :
         {"mauer", "item", "boden", "weser", "kiste", "abstp", "logx", "menu", "winner", "bar", "l1", "l2"}) {
        fs::copy_file(fs::path(QR_DATA_DIR) / name, dir / name);
    }
    std::ofstream(dir / "levnum", std::ios::binary) << "2\r\n0\r\n";
}

// One pointer action in picture pixels: a click, or a drag when `to` is set.
struct Action {
    int x, y;
    bool right = false;
    bool drag = false;
    int toX = 0, toY = 0;
};

// Tiles chosen in the strip, cells clicked, a wall dragged along its row,
// one put and taken away with the right button.
const std::vector<Action> kActions = {
    {212, 423}, {185, 105},       {260, 423}, {265, 105}, {164, 423}, {145, 225, false, true, 345, 225},
    {425, 145}, {425, 145, true}, {116, 423}, {545, 305},
};

std::string scriptOf(const std::vector<Action>& actions) {
    std::string script = "wait 100\nshot opened\nkey PageDown\nwait 100\nkey PageDown\nwait 100\nshot new\n";
    for (const Action& a : actions) {
        const std::string button = a.right ? " right" : "";
        if (a.drag) {
            script += "drag " + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.toX) + " " +
                      std::to_string(a.toY) + button + "\n";
        } else {
            script += "click " + std::to_string(a.x) + " " + std::to_string(a.y) + button + "\n";
        }
    }
    return script + "wait 100\nshot drawn\nkey F2\nwait 100\nkey Escape\n";
}

// The editor ended as it was left, with exit status 0. A wake-up that SDL
// sends to the window just as it closes can still come back as Xlib's
// BadWindow error for X_SendEvent, which ends the program with status 1: a
// known race of the desktop host, the same for the game, being mended in
// the host apart from the editor. Anything else fails.
void expectCleanEnd(const testsupport::RunResult& r) {
    const bool hostCloseRace = r.exitCode == 1 && r.err.find("BadWindow") != std::string::npos &&
                               r.err.find("X_SendEvent") != std::string::npos;
    EXPECT_TRUE(r.exitCode == 0 || hostCloseRace) << "exit status " << r.exitCode << ": " << r.err;
}

class BaukastenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(QR_BAUKASTEN).empty()) GTEST_SKIP() << "baukasten is not built";
        if (server_.display().empty()) GTEST_SKIP() << server_.problem();
        // The window manager gives the new window the focus, which keys
        // sent through xdotool need on a busy machine.
        if (testsupport::haveProgram("openbox")) server_.startWindowManager("openbox");
        for (const char* tool : {"xdotool", "xwininfo", "import"}) {
            if (!testsupport::haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        }
    }

    // The window's size, from xwininfo.
    std::pair<int, int> windowSize(const std::string& window) {
        const std::string info = server_.run({"xwininfo", "-id", window}).out;
        auto number = [&info](const std::string& label) {
            const size_t at = info.find(label);
            return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
        };
        return {number("Width: "), number("Height: ")};
    }

    // The window point at the centre of a picture pixel.
    static std::string windowPoint(const media::PictureLayout& layout, int x, int y, char axis) {
        const int v = axis == 'x' ? layout.x + (2 * x + 1) * layout.width / (2 * 640)
                                  : layout.y + (2 * y + 1) * layout.height / (2 * 480);
        return std::to_string(v);
    }

    size_t waitForPicture(const std::string& window, const media::RgbImage& expected) {
        size_t wrong = SIZE_MAX;
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            wrong = testsupport::mismatches(server_.capture(window), expected);
            if (wrong == 0) break;
            std::this_thread::sleep_for(100ms);
        }
        return wrong;
    }

    testsupport::XvfbServer server_{1280, 1024};
};

TEST_F(BaukastenWindow, ClicksAndDragsDrawTheBoardOfTheHeadlessRun) {
    testsupport::TempDir headless;
    makeGameDir(headless.path());
    headless.write("script.txt", scriptOf(kActions));
    const testsupport::RunResult run = testsupport::runProgram(
        {QR_WERKZEUG, "run", "--program", "baukasten", "--dir", headless.path().string(), "--script",
         (headless / "script.txt").string(), "--shots", (headless / "shots").string(), "--limit", "60"},
        headless.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string expectedFile = testsupport::readFileBytes(headless / "l3");
    ASSERT_FALSE(expectedFile.empty());
    const media::RgbImage drawn = tools::exporting::readPng(headless / "shots" / "drawn.png");

    testsupport::TempDir dir;
    makeGameDir(dir.path());
    const char* asan = std::getenv("ASAN_OPTIONS");
    testsupport::BackgroundProgram editor(
        {QR_BAUKASTEN}, dir.path(),
        {"DISPLAY=" + server_.display(), "SDL_AUDIODRIVER=dummy", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER",
         std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"});
    const std::optional<std::string> window = server_.waitForWindow(kTitle, 20s);
    ASSERT_TRUE(window) << "no window titled " << kTitle;
    const auto [width, height] = windowSize(*window);
    const media::PictureLayout layout = media::layoutPicture(width, height, 640, 480);
    ASSERT_GT(layout.width, 0);

    // Input goes in only once the editor shows that it takes it: the
    // pointer is looked at only from the editor's first picture on.
    ASSERT_EQ(waitForPicture(*window, tools::exporting::readPng(headless / "shots" / "opened.png")), 0u);
    ASSERT_TRUE(server_.sendKeys(*window, {"Next"}));
    ASSERT_TRUE(server_.sendKeys(*window, {"Next"}));
    ASSERT_EQ(waitForPicture(*window, tools::exporting::readPng(headless / "shots" / "new.png")), 0u);
    for (const Action& a : kActions) {
        const std::string button = a.right ? "3" : "1";
        std::vector<std::string> command = {"xdotool",
                                            "mousemove",
                                            "--window",
                                            *window,
                                            windowPoint(layout, a.x, a.y, 'x'),
                                            windowPoint(layout, a.x, a.y, 'y')};
        if (a.drag) {
            command.insert(command.end(), {"mousedown", button, "mousemove", "--window", *window,
                                           windowPoint(layout, a.toX, a.toY, 'x'),
                                           windowPoint(layout, a.toX, a.toY, 'y'), "mouseup", button});
        } else {
            command.insert(command.end(), {"click", button});
        }
        ASSERT_EQ(server_.run(command).exitCode, 0);
    }
    // The board drawn, the verdict reached: then the save.
    ASSERT_EQ(waitForPicture(*window, drawn), 0u);
    ASSERT_TRUE(server_.sendKeys(*window, {"F2"}));
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (testsupport::readFileBytes(dir / "l3") != expectedFile && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(testsupport::readFileBytes(dir / "l3"), expectedFile);
    ASSERT_TRUE(server_.sendKeys(*window, {"Escape"}));
    ASSERT_TRUE(editor.waitForExit(30s));
    expectCleanEnd(editor.result());
}

TEST_F(BaukastenWindow, AnswersKeysWhileAHardLevelIsSearched) {
    testsupport::TempDir dir;
    makeGameDir(dir.path());
    // Ten boxes in an open room, their targets along two walls: the search
    // takes seconds of a core before its tables are full, and the keys come
    // well within that.
    std::string hard;
    const char* const rows[] = {"22222222222222", "20040404040402", "20000000000002", "20030303030302",
                                "20000000000002", "20030303030302", "20040404040402", "22222222222222"};
    for (const char* row : rows) {
        for (size_t i = 0; row[i] != 0; ++i) hard += std::string(i ? " " : "") + row[i];
        hard += "\r\n";
    }
    dir.write("l1", hard);
    testsupport::BackgroundProgram editor(
        {QR_BAUKASTEN}, dir.path(),
        {"DISPLAY=" + server_.display(), "SDL_AUDIODRIVER=dummy", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"});
    const std::optional<std::string> window = server_.waitForWindow(kTitle, 20s);
    ASSERT_TRUE(window) << "no window titled " << kTitle;
    // The picture as it stands while the search runs: drawn, the same twice.
    media::RgbImage before;
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        const media::RgbImage shot = server_.capture(*window);
        const bool drawn = std::any_of(shot.pixels.begin(), shot.pixels.end(), [](uint32_t p) { return p != 0; });
        if (drawn && shot.pixels == before.pixels) break;
        before = shot;
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the window never settled";
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(server_.sendKeys(*window, {"Right", "3"}));
    bool changed = false;
    while (!changed && std::chrono::steady_clock::now() < until + 30s) {
        changed = server_.capture(*window).pixels != before.pixels;
        if (!changed) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(changed) << "the box put while the search ran was never drawn";
    // The box is unsaved, so leaving asks; J leaves without waiting for the
    // search.
    ASSERT_TRUE(server_.sendKeys(*window, {"Escape", "j"}));
    ASSERT_TRUE(editor.waitForExit(30s));
    expectCleanEnd(editor.result());
}

}  // namespace
