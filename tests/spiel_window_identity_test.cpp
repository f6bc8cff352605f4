// The game's window carries the application id as its class and the game's
// icon, so that docks and task bars group it with its desktop entry.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/display/palette.h"
#include "quaderrollen_version.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;

// The icon as drawn in art/icons/icon32.txt, as the window manager gets it:
// width, height, then one ARGB value a pixel.
std::vector<uint64_t> drawnIcon() {
    std::vector<uint64_t> values{32, 32};
    std::ifstream in(std::string(QR_SOURCE_DIR) + "/art/icons/icon32.txt");
    for (std::string row; std::getline(in, row);) {
        for (const char c : row) {
            if (c == '.') {
                values.push_back(0);
                continue;
            }
            const auto& rgb = media::kPalette[static_cast<size_t>(std::stoi(std::string(1, c), nullptr, 16))];
            values.push_back(0xFF000000u | static_cast<uint64_t>(rgb.r) << 16 | static_cast<uint64_t>(rgb.g) << 8 |
                             rgb.b);
        }
    }
    return values;
}

// The numbers of an xprop line "NAME=1, 2, 3".
std::vector<uint64_t> numbersOf(const std::string& line) {
    std::vector<uint64_t> values;
    std::istringstream in(line.substr(line.find('=') + 1));
    for (std::string item; std::getline(in, item, ',');) values.push_back(std::stoull(item));
    return values;
}

TEST(SpielWindowIdentity, ClassIsTheApplicationIdAndTheIconIsTheGames) {
    if (std::string(QR_SPIEL).empty()) GTEST_SKIP() << "spiel is not built";
    testsupport::XvfbServer server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.problem();
    if (!testsupport::haveProgram("xprop")) GTEST_SKIP() << "xprop is not installed";
    const char* asan = std::getenv("ASAN_OPTIONS");
    testsupport::BackgroundProgram spiel(
        {QR_SPIEL}, QR_DATA_DIR,
        {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER",
         "-SDL_VIDEO_X11_WMCLASS",
         std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=1",
         std::string("LSAN_OPTIONS=suppressions=") + QR_SOURCE_DIR + "/tests/lsan_suppressions.txt"});
    const auto window = server.waitForWindow("Brinkels Quaderrollen", testsupport::kHangGuard);
    ASSERT_TRUE(window);

    const std::string id = QR_APP_ID;
    EXPECT_EQ(server.run({"xprop", "-id", *window, "WM_CLASS"}).out,
              "WM_CLASS(STRING) = \"" + id + "\", \"" + id + "\"\n");
    const std::string icon =
        server.run({"xprop", "-id", *window, "-notype", "-f", "_NET_WM_ICON", "32c", "=$0+\n", "_NET_WM_ICON"}).out;
    ASSERT_NE(icon.find('='), std::string::npos) << icon;
    EXPECT_EQ(numbersOf(icon), drawnIcon());

    spiel.signal(SIGTERM);
    EXPECT_TRUE(spiel.waitForExit(testsupport::kHangGuard));
}

}  // namespace
