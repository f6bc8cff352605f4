// Every way the game fails ends in the one error message and the title line,
// with the error number as the exit status; Ctrl+Break and the host's own
// end leave without them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/game_fixture.h"

namespace testsupport {
namespace {

// The expected screen text is UTF-8, so the umlaut takes two bytes here, whereas the traced print
// below carries the single code page byte 0x81. In both strings the following r ends the hex
// escape, as it is no hex digit.
const std::string kTitleLine = "Brinkels QUADERROLLEN - Neufassung f\xC3\xBCr heutige PCs";

// The double spaces come from joining the three printed pieces: "( 89 67 ", " 53 " and " 06) !!!"
// give "( 89 67  53  06) !!!".
std::string messageFor(int n) { return "Fataler Fehler ( 89 67  " + std::to_string(n) + "  06) !!!"; }

// Eight rows of fourteen cells. The border of 2s is broken in one place, the left end of the
// second row, where a 0 stands.
const std::vector<std::string> kOpenLeft = {"22222222222222", "00000000000002", "20000000000342", "20000000000002",
                                            "20000000000002", "20000000000002", "20000000000002", "22222222222222"};
// The same level with a 3 in the gap instead of the 0, for the push over the edge.
const std::vector<std::string> kBoxLeft = {"22222222222222", "30000000000002", "20000000000342", "20000000000002",
                                           "20000000000002", "20000000000002", "20000000000002", "22222222222222"};

// One way to make the game fail and the traces it must leave. The number serves as the expected
// error in the message and as the exit status.
struct FatalCase {
    const char* name;
    // Runs on a complete, working game directory before the game starts, so the damage done here
    // is the one cause of the failure.
    std::function<void(GameDir&)> spoil;
    const char* script;
    int number;
    const char* lastStep;  // the trace line right before the error
    // The line naming the file, with DIR for the directory; empty when no
    // file is to blame.
    std::string fileProblem;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name << ", error " << c.number; }

class GameFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(GameFatal, EndsWithTheMessageAndTheTitleLine) {
    const FatalCase& c = GetParam();
    // The settings file holds the numbers 22 and 0, and levels 1 to 3 exist. In this file the
    // second setting is 1 in the tests that depend on sound and 0 in the others.
    GameDir dir("22\r\n0\r\n", 3);
    c.spoil(dir);
    // The last argument limits the run to 60 seconds. A game that hangs would end with 124 and
    // fail the exit status check.
    const GameRun run = runScripted(dir.path(), c.script, 60);
    EXPECT_EQ(run.exitCode, c.number);
    // Both lines must be on the final screen although setScreen 0 and setWidth 80 are called again
    // between them, so those calls must leave the message standing.
    EXPECT_EQ(game::nonBlankTextLines(run.finalScreen), (std::vector<std::string>{messageFor(c.number), kTitleLine}));

    const auto lines = parseTrace(run.trace);
    const int fatal = findOp(lines, "fatal " + std::to_string(c.number));
    // Stops when the operation is not in the trace: findOp gives -1 then, which would turn into a
    // huge index in the cast below.
    ASSERT_GE(fatal, 0);
    std::vector<std::string> after;
    for (size_t i = static_cast<size_t>(fatal) + 1; i < lines.size(); ++i) after.push_back(lines[i].op);
    const std::string n = std::to_string(c.number);
    // The whole rest of the trace is compared, so an extra step after the error fails the test
    // just like a missing one.
    EXPECT_EQ(after, (std::vector<std::string>{"setScreen 0", "setWidth 80", "print \"Fataler Fehler ( 89 67 \"",
                                               "print \" " + n + " \"", "print \" 06) !!!\"", "endLine", "pause 4",
                                               "setScreen 0", "setWidth 80",
                                               "print \"Brinkels QUADERROLLEN - Neufassung f\x81r heutige PCs\"",
                                               "endLine", "pause 1", "exit " + n}));
    // The message stands alone for the four seconds.
    EXPECT_GT(lines.back().ms - lines[static_cast<size_t>(fatal)].ms, 3955.0 + 934.0 - 1.0);

    // The line before the error is read next, so the error must not be the first line of the
    // trace.
    ASSERT_GE(fatal, 1);
    // Pins down where the game failed: the same number raised at another step would not pass.
    EXPECT_EQ(lines[static_cast<size_t>(fatal) - 1].op, c.lastStep);

    std::string problem = c.fileProblem;
    // The directory differs from run to run, so its path is filled in for the placeholder. Cases
    // with an empty text have none and stay empty.
    if (const size_t at = problem.find("DIR"); at != std::string::npos) problem.replace(at, 3, dir.path().string());
    EXPECT_EQ(run.fileProblem, problem);
    // The name alone, as the game asked for the file: the web page tells its
    // own files by it.
    const size_t open = c.fileProblem.find('"');
    // Takes what stands between the first two quotes. In cannot open "kiste" the quotes are at 12
    // and 18, so 18 - 12 - 1 = 5 characters from 13 on give kiste. Without a quote the name must
    // be empty.
    const std::string name =
        open == std::string::npos ? "" : c.fileProblem.substr(open + 1, c.fileProblem.find('"', open + 1) - open - 1);
    EXPECT_EQ(run.failedFile, name);
}

void removeFile(GameDir& d, const char* name) { std::filesystem::remove(d / name); }

// Waits are in milliseconds. Enter after 2100 ms leads to level 1 being read, so cases with a bad
// first level use this script.
const char* const kStart = "wait 2100\nkey Enter\n";

// The cases cover 53 for a missing file, 75 for a directory in its place, 62 for too few numbers,
// 6 for a number beyond 16 bits, 5 for a picture that does not fit the screen and 9 for a move
// over the edge of the level. Failures that come before any key is needed have an empty script.
// Case names become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Causes, GameFatal,
    ::testing::Values(
        FatalCase{"MissingPicture", [](GameDir& d) { removeFile(d, "kiste"); }, "", 53, "endLine",
                  "cannot open \"kiste\" in DIR: No such file or directory"},
        FatalCase{"PictureIsADirectory",
                  [](GameDir& d) {
                      // The file has to go first, since a directory cannot be created under a name
                      // a file still holds.
                      removeFile(d, "mauer");
                      std::filesystem::create_directory(d / "mauer");
                  },
                  "", 75, "endLine", "cannot open \"mauer\" in DIR: Is a directory"},
        // Each picture file must hold every number read from it, padding included.
        FatalCase{"ShortTile", [](GameDir& d) { writeNumbers(d / "item", solidPicture(20, 10, 15), 500); }, "", 62,
                  "endLine", "cannot read \"item\" in DIR: the file ends before all its numbers are read"},
        FatalCase{"ShortScreenPicture",
                  [](GameDir& d) { writeNumbers(d / "winner", solidPicture(320, 200, 5), 17500); }, "", 62, "endLine",
                  "cannot read \"winner\" in DIR: the file ends before all its numbers are read"},
        FatalCase{"ShortBar", [](GameDir& d) { writeNumbers(d / "bar", solidPicture(560, 40, 7), 6000); }, "", 62,
                  "endLine", "cannot read \"bar\" in DIR: the file ends before all its numbers are read"},
        FatalCase{"PictureValueTooLarge",
                  [](GameDir& d) {
                      // 32768 is one more than a signed 16-bit integer holds.
                      std::string text = "40\r\n40\r\n32768\r\n";
                      // Brings the file to 3 + 498 = 501 numbers, so that the range error is met
                      // and not the early end that 500 numbers cause in ShortTile.
                      for (int i = 0; i < 498; ++i) text += "0\r\n";
                      d.write("abstp", text);
                  },
                  "", 6, "endLine", "cannot read \"abstp\" in DIR: it holds a number out of range"},
        FatalCase{"OneNumberInSettings", [](GameDir& d) { d.write("levnum", "22\r\n"); }, "", 62, "setScreen 12",
                  "cannot read \"levnum\" in DIR: the file ends before all its numbers are read"},
        FatalCase{"MissingSettings", [](GameDir& d) { removeFile(d, "levnum"); }, "", 53, "setScreen 12",
                  "cannot open \"levnum\" in DIR: No such file or directory"},
        FatalCase{"PictureTooWideForTheScreen",
                  [](GameDir& d) { writeNumbers(d / "logx", solidPicture(321, 200, 2), 17501); }, "", 5, "clearScreen",
                  ""},
        FatalCase{"MissingSeventhLevel",
                  [](GameDir& d) {
                      // Adds levels 4 to 6 to the three already there, each solved by one push.
                      // The six Right keys of the script clear them all, and the game then asks
                      // for l7.
                      for (int n = 4; n <= 6; ++n) writeLevel(d.path(), n, kOnePushLevel);
                  },
                  "wait 2100\nkey Enter Right Right Right Right Right Right\n", 53, "clearScreen",
                  "cannot open \"l7\" in DIR: No such file or directory"},
        FatalCase{"ShortLevel",
                  [](GameDir& d) {
                      // One short of the 8 * 14 = 112 cells a level has.
                      std::vector<int> cells(111, 2);
                      writeLevelValues(d.path(), 1, cells);
                  },
                  kStart, 62, "setScreen 12",
                  "cannot read \"l1\" in DIR: the file ends before all its numbers are read"},
        FatalCase{"LevelValueOutOfRange",
                  [](GameDir& d) {
                      // All 112 cells are present, so the file cannot end early and the single
                      // value out of range must cause the error.
                      std::vector<int> cells(112, 2);
                      cells[40] = 32768;
                      writeLevelValues(d.path(), 1, cells);
                  },
                  kStart, 6, "setScreen 12", "cannot read \"l1\" in DIR: it holds a number out of range"},
        FatalCase{"StepPastTheLeftEdge", [](GameDir& d) { writeLevel(d.path(), 1, kOpenLeft); },
                  "wait 2100\nkey Enter\nwait 500\nkey Left Left Left\n", 9, "key 0,75", ""},
        FatalCase{"PushPastTheLeftEdge", [](GameDir& d) { writeLevel(d.path(), 1, kBoxLeft); },
                  "wait 2100\nkey Enter\nwait 500\nkey Left Left\n", 9, "key 0,75", ""},
        FatalCase{"StepPastTheRightEdge",
                  [](GameDir& d) {
                      // Here the second row is open at its right end, the only gap in the border.
                      writeLevel(d.path(), 1,
                                 {"22222222222222", "20000000000000", "20000000000342", "20000000000002",
                                  "20000000000002", "20000000000002", "20000000000002", "22222222222222"});
                  },
                  "wait 2100\nkey Enter\nwait 500\nkey Right Right Right Right Right Right Right Right Right Right "
                  "Right Right Right\n",
                  9, "key 0,77", ""},
        FatalCase{"PushPastTheBottomEdge",
                  [](GameDir& d) {
                      // The border is whole except for a 3 in the second cell of the bottom row,
                      // which the Down keys push out of the level.
                      writeLevel(d.path(), 1,
                                 {"22222222222222", "20000000000002", "20000000000342", "20000000000002",
                                  "20000000000002", "20000000000002", "20000000000002", "23222222222222"});
                  },
                  "wait 2100\nkey Enter\nwait 500\nkey Down Down Down Down Down Down\n", 9, "key 0,80", ""}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

TEST(GameFatalDetails, MissingSeventhLevelFailsRightAfterLevelSixIsCleared) {
    GameDir dir("22\r\n0\r\n", 6);
    const GameRun run = runScripted(dir.path(), "wait 2100\nkey Enter Right Right Right Right Right Right\n", 60);
    ASSERT_EQ(run.exitCode, 53);
    const auto lines = parseTrace(run.trace);
    const int fatal = findOp(lines, "fatal 53");
    ASSERT_GE(fatal, 2);
    EXPECT_EQ(lines[static_cast<size_t>(fatal) - 1].op, "clearScreen");
    EXPECT_EQ(lines[static_cast<size_t>(fatal) - 2].op, "pause 1");
    // Collects what is printed at the level number's place in the status bar: the operation right
    // after each "locate 26 18". The loop stops one line early so that this next line exists.
    std::vector<std::string> levels;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].op == "locate 26 18") levels.push_back(lines[i + 1].op);
    }
    EXPECT_EQ(levels.size(), 6u);
    EXPECT_EQ(levels.back(), "print \" 6 \"");
}

TEST(GameFatalDetails, LevelCountNoLevelEquals) {
    // 2.5 is never a level number: level 2 is completed, l3 does not exist.
    GameDir dir("2.5\r\n0\r\n", 2);
    const GameRun run = runScripted(dir.path(), "wait 2100\nkey Enter Right Right\n", 60);
    EXPECT_EQ(run.exitCode, 53);
    // Expects -1, meaning not found: clearing level 2 must not count as winning when the level
    // count is 2.5.
    EXPECT_EQ(findOp(parseTrace(run.trace), "putImage winner 0 0 Copy"), -1);
}

TEST(GameBreak, CtrlBreakEndsAtTheNextKeyOnceTheMusicIsSilent) {
    GameDir dir("3\r\n1\r\n", 0);
    // The directory was made without levels, so this is the only one. A 3 in the third cell of the
    // second row lets the first Right be a push.
    writeLevel(dir.path(), 1,
               {"22222222222222", "20300000000042", "20000000000002", "20000000000002", "20000000000002",
                "20000000000002", "20000000000002", "22222222222222"});
    // A push starts its sound; Break comes 10 ms later with a key that ends
    // the run instead of moving.
    const GameRun run =
        runScripted(dir.path(), "wait 3200\nkey Enter\nwait 500\nkey Right\nwait 10\nkey CtrlBreak Left\n", 60);
    EXPECT_EQ(run.exitCode, 255);
    const auto lines = parseTrace(run.trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().op, "exit 255");
    EXPECT_EQ(findOp(lines, "key 0,75"), -1) << "the key is not returned";
    // Unlike an error, Break does not go back to text mode: the final screen is still graphics and
    // holds neither the message nor the title line.
    EXPECT_EQ(findOp(lines, "setScreen 0"), -1);
    EXPECT_EQ(opsStartingWith(lines, "putImage weser").size(), 2u);
    EXPECT_TRUE(game::nonBlankTextLines(run.finalScreen).empty());
    EXPECT_TRUE(run.finalScreen.graphics);
    // The push note sounds 18 ticks and rests 18 (61.8 ms) before the end.
    const int push = findOp(lines, "key 0,77");
    ASSERT_GE(push, 0);
    // The 36 ticks take 61.8 ms, about 1.72 ms each, so the tolerance is roughly one tick. A run
    // that ended as soon as Break came, 10 ms after the push, would fail here.
    EXPECT_NEAR(lines.back().ms - lines[static_cast<size_t>(push)].ms, 61.8, 1.8);
}

TEST(GameBreak, CtrlBreakDuringThePauseIsHonouredAtTheNextTextWritten) {
    // Break while level 1's closing pause runs: level 2 is drawn, and its
    // status bar number is never written.
    GameDir dir("3\r\n0\r\n", 3);
    // Right solves level 1, and Break follows 300 ms later, within the pause.
    const GameRun run = runScripted(dir.path(), "wait 2100\nkey Enter Right\nwait 300\nkey CtrlBreak\n", 60);
    EXPECT_EQ(run.exitCode, 255);
    const auto lines = parseTrace(run.trace);
    // Guards the unsigned index arithmetic below, which would wrap on a shorter trace.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].op, "putImage bar 45 389 Copy");
    // The cursor is already placed for the level number, but the print that would follow is
    // missing: the run ends between the two.
    EXPECT_EQ(lines[lines.size() - 2].op, "locate 26 18");
    EXPECT_EQ(lines.back().op, "exit 255");
}

TEST(GameBreak, CtrlBreakDuringTheTitleEndsAtItsOnePoll) {
    GameDir dir("3\r\n0\r\n", 3);
    // Both keys come at 500 ms, while the title is still up. Enter alone would lead on to the
    // menu, whose picture must not appear.
    const GameRun run = runScripted(dir.path(), "wait 500\nkey Enter CtrlBreak\n", 60);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(findOp(parseTrace(run.trace), "putImage menu 0 0 Copy"), -1);
}

TEST(GameHostEnd, TheTimeLimitEndsTheRunWith124) {
    // The limit falls while the start jingle still plays.
    GameDir dir("3\r\n1\r\n", 3);
    // No keys and a limit of one second, which the trace confirms with its last line at 1000 ms.
    const GameRun run = runScripted(dir.path(), "", 1);
    EXPECT_EQ(run.exitCode, 124);
    const auto lines = parseTrace(run.trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().op, "exit 124");
    EXPECT_NEAR(lines.back().ms, 1000.0, 0.1);
    // The speaker is switched off.
    ASSERT_FALSE(run.tones.empty());
    // A divisor of 36 or less counts as silence, so the last tone change must be one that switches
    // the sound off.
    EXPECT_LE(run.tones.back().divisor, 36);
}

// A host that fails to switch its speaker off once its time is up.
class RefusingHost : public hosts::HeadlessHost {
public:
    // The same limit goes to the base host and to the comparison in setTone, so the refusal starts
    // exactly when the host's time is up. It is given in the host's clocks, not in seconds.
    RefusingHost(uint64_t limit, std::function<void()> refuse) : limit_(limit), refuse_(std::move(refuse)) {
        setTimeLimit(limit);
    }
    void setTone(uint16_t divisor) override {
        // The base host sets the tone first, so the change has taken place before refuse_ throws.
        hosts::HeadlessHost::setTone(divisor);
        if (now() >= limit_) refuse_();
    }

private:
    uint64_t limit_;
    std::function<void()> refuse_;
};

TEST(GameHostEnd, ARefusalDuringShutdownEndsTheRunOnlyWhenItIsAShutdown) {
    GameDir dir("3\r\n1\r\n", 3);
    // Halfway into a sound tick, while the start jingle plays: no tick sets a
    // tone at the limit, only the shutdown does.
    const uint64_t limit = 300 * media::kClocksPerSoundTick + media::kClocksPerSoundTick / 2;

    // A second shutdown raised while the first is being handled is absorbed: the status stays 124
    // and does not become 99.
    RefusingHost shutdown(limit, [] { throw media::HostShutdown{99}; });
    EXPECT_EQ(game::runGame(shutdown, dir.path()).exitCode, 124);

    // Other exceptions must leave runGame unchanged, so a real failure is not hidden behind the
    // status 124. Each case gets a fresh host, as the previous one has used up its time.
    RefusingHost outOfMemory(limit, [] { throw std::bad_alloc(); });
    EXPECT_THROW(game::runGame(outOfMemory, dir.path()), std::bad_alloc);

    RefusingHost broken(limit, [] { throw std::logic_error("speaker state"); });
    EXPECT_THROW(game::runGame(broken, dir.path()), std::logic_error);
}

}  // namespace
}  // namespace testsupport
