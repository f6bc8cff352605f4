// The start of a run in virtual time: the jingle, the title pause and the
// moment the menu appears, with and without sound.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_fixture.h"

namespace testsupport {
namespace {

std::vector<std::string> firstLines(const std::string& trace, size_t count) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::string line;
    while (out.size() < count && std::getline(in, line)) out.push_back(line);
    return out;
}

TEST(GameTiming, WithSoundTheTitleWaitsForTheJingleThenTwoSeconds) {
    GameDir dir("22\r\n1\r\n", 1);
    const GameRun run = runScripted(dir.path(), "", 4);
    EXPECT_EQ(firstLines(run.trace, 13),
              (std::vector<std::string>{
                  "0.0 clearScreen", "0.0 locate 12 35", "0.0 print \"Loading...\"", "0.0 endLine", "0.0 setScreen 12",
                  "0.0 play \"MBT160O1L8CDEDCDL4ECC\"",
                  // play returns when the seventh note starts, 655 sound ticks on
                  "1124.3 setScreen 7", "1124.3 clearScreen", "1124.3 putImage logx 0 0 Copy", "1124.3 pause 2",
                  // 36 system ticks, the first at tick 21 of the clock,
                  // ending at 3075.8; the title's one empty poll
                  // costs no time
                  "3075.8 setScreen 7", "3075.8 putImage menu 0 0 Copy", "3075.8 putImage item 150 60 Xor"}));
}

TEST(GameTiming, TheStartJinglePlaysItsNineNotesWithNormalArticulation) {
    GameDir dir("22\r\n1\r\n", 1);
    const GameRun run = runScripted(dir.path(), "", 4);
    struct Note {
        uint16_t divisor;
        uint64_t ticks;
    };
    const Note notes[] = {{9039, 109}, {8035, 109}, {7231, 109}, {8035, 109}, {9039, 109},
                          {8035, 109}, {7231, 218}, {9039, 218}, {9039, 218}};
    std::vector<hosts::ToneChange> expected;
    uint64_t start = 1;
    for (const Note& n : notes) {
        expected.push_back({start, n.divisor});
        expected.push_back({start + n.ticks - n.ticks / 8, 36});
        start += n.ticks;
    }
    ASSERT_GE(run.tones.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(run.tones[i].tick, expected[i].tick);
        EXPECT_EQ(run.tones[i].divisor, expected[i].divisor);
    }
}

TEST(GameTiming, SilentGamesGoStraightToTheTitle) {
    // Any second number but exactly 1 keeps the game silent.
    for (const char* levnum : {"22\r\n0\r\n", "22\r\n2\r\n", "22\r\n1.5\r\n", "22\r\n\r\n"}) {
        SCOPED_TRACE(levnum);
        GameDir dir(levnum, 1);
        const GameRun run = runScripted(dir.path(), "", 3);
        const auto lines = parseTrace(run.trace);
        EXPECT_TRUE(opsStartingWith(lines, "play").empty());
        EXPECT_TRUE(run.tones.empty());
        const int title = findOp(lines, "pause 2");
        ASSERT_GE(title, 0);
        EXPECT_EQ(lines[static_cast<size_t>(title)].ms, 0.0);
        const int menu = findOp(lines, "putImage menu 0 0 Copy");
        ASSERT_GE(menu, 0);
        // 36 ticks end at 1977.3, and the menu follows at once.
        EXPECT_EQ(lines[static_cast<size_t>(menu)].ms, 1977.3);
    }
}

TEST(GameTiming, TheLevelTuneComesBeforeTheBoardIsRead) {
    GameDir dir("22\r\n1\r\n", 1);
    const GameRun run = runScripted(dir.path(), "wait 3200\nkey Enter\n", 5);
    const auto lines = parseTrace(run.trace);
    const int enter = findOp(lines, "key 13");
    ASSERT_GE(enter, 0);
    std::vector<std::string> next;
    for (size_t i = static_cast<size_t>(enter) + 1; i < lines.size() && next.size() < 3; ++i)
        next.push_back(lines[i].op);
    EXPECT_EQ(next, (std::vector<std::string>{"setScreen 12", "play \"T120L64MSO2E.A.>D.G.>C.F.B.\"",
                                              "putImage mauer 45 45 Copy"}));

    // Even a level that cannot be read gets its tune first.
    std::filesystem::remove(dir / "l1");
    const auto missing = parseTrace(runScripted(dir.path(), "wait 3200\nkey Enter\n", 10).trace);
    const int fatal = findOp(missing, "fatal 53");
    ASSERT_GE(fatal, 1);
    EXPECT_EQ(missing[static_cast<size_t>(fatal) - 1].op, "play \"T120L64MSO2E.A.>D.G.>C.F.B.\"");
}

}  // namespace
}  // namespace testsupport
