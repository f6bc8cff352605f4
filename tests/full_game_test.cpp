// The whole game as shipped, played headless from New game through all 22
// levels with the solver's shortest solutions, up to the victory picture.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kData = QR_DATA_DIR;
constexpr int kLevels = 22;

std::string keyName(char letter) {
    switch (letter) {
        case 'L': return "Left";
        case 'R': return "Right";
        case 'U': return "Up";
        case 'D': return "Down";
    }
    ADD_FAILURE() << "unexpected move letter " << letter;
    return "Space";
}

// One key every 120 ms, well apart from the push sounds, and a long wait
// after each level for its pause and the next level's tune, so the keyboard
// buffer never overflows.
std::string solutionScript() {
    std::string script = "wait 4000\nkey Enter\nwait 1500\n";
    for (int n = 1; n <= kLevels; ++n) {
        const auto solved =
            testsupport::runProgram({QR_WERKZEUG, "level", "solve", kData + "/l" + std::to_string(n)}, kData);
        EXPECT_EQ(solved.exitCode, 0) << "level " << n << ": " << solved.out;
        script += "# level " + std::to_string(n) + "\n";
        for (char letter : solved.out) {
            if (letter == '\n') break;
            script += "key " + keyName(letter) + "\nwait 120\n";
        }
        script += "wait 4000\n";
    }
    return script + "wait 6000\nkey Space\n";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The trace line without its time stamp.
std::string event(const std::string& line) { return line.substr(line.find(' ') + 1); }

TEST(FullGame, SolutionsOfAllLevelsReachTheVictoryPicture) {
    testsupport::TempDir dir;
    const auto script = dir.write("script", solutionScript());
    const auto result = testsupport::runProgram({QR_WERKZEUG, "run", "--dir", kData, "--script", script.string(),
                                                 "--trace", (dir / "trace").string(), "--limit", "1200"},
                                                dir.path());
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;

    const auto trace = linesOf(testsupport::readFileBytes(dir / "trace"));
    ASSERT_FALSE(trace.empty());
    // Each level announces its number in the status bar, in order.
    std::vector<std::string> levelNumbers;
    size_t victoryAt = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        const std::string e = event(trace[i]);
        EXPECT_EQ(e.rfind("fatal", 0), std::string::npos) << trace[i];
        if (e == "locate 26 18" && i + 1 < trace.size()) levelNumbers.push_back(event(trace[i + 1]));
        if (e == "putImage winner 0 0 Copy") victoryAt = i;
    }
    std::vector<std::string> expected;
    for (int n = 1; n <= kLevels; ++n) expected.push_back("print \" " + std::to_string(n) + " \"");
    EXPECT_EQ(levelNumbers, expected);
    ASSERT_GT(victoryAt, 0u) << "the victory picture was never drawn";
    EXPECT_EQ(event(trace[victoryAt - 2]), "setScreen 7");
    EXPECT_EQ(event(trace.back()), "exit 0");
}

}  // namespace
