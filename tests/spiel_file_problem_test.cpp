// The desktop program started where its files are not: the fatal screen and
// exit status stay the game's, and stderr names the file and the directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The closing text comes in the encoding of the locale: with the C locale,
// plain ASCII, with the umlaut spelt out as the setup spells it.
TEST(SpielFileProblem, EmptyDirectoryNamesTheFirstPictureAndEndsWith53) {
    if (std::string(QR_SPIEL).empty()) GTEST_SKIP() << "spiel is not built";
    testsupport::XvfbServer server(800, 600);
    if (server.display().empty()) GTEST_SKIP() << server.problem();
    struct Case {
        const char* locale;
        const char* titleLine;
    };
    const Case cases[] = {
        {"C.UTF-8", "Brinkels QUADERROLLEN - Neufassung f\xC3\xBCr heutige PCs"},
        {"C", "Brinkels QUADERROLLEN - Neufassung fuer heutige PCs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        testsupport::TempDir dir;
        const char* asan = std::getenv("ASAN_OPTIONS");
        testsupport::BackgroundProgram spiel(
            {QR_SPIEL}, dir.path(),
            {"DISPLAY=" + server.display(), "SDL_AUDIODRIVER=dummy", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER",
             std::string("LC_ALL=") + c.locale,
             std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=1",
             std::string("LSAN_OPTIONS=suppressions=") + QR_SOURCE_DIR + "/tests/lsan_suppressions.txt"});
        ASSERT_TRUE(spiel.waitForExit(testsupport::kHangGuard));
        EXPECT_EQ(spiel.result().exitCode, 53);
        EXPECT_EQ(linesOf(spiel.result().out),
                  (std::vector<std::string>{"Fataler Fehler ( 89 67  53  06) !!!", c.titleLine}));
        const std::string expected =
            "spiel: cannot open \"mauer\" in " + dir.path().string() + ": No such file or directory";
        const std::vector<std::string> errLines = linesOf(spiel.result().err);
        EXPECT_EQ(std::count(errLines.begin(), errLines.end(), expected), 1) << spiel.result().err;
    }
}

}  // namespace
