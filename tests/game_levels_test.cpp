// Playing through levels: moves, pushes and fixes, level ends, the victory
// picture and the normal exit.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/game_fixture.h"

namespace testsupport {
namespace {

// Enough for the menu only when the second settings line is 0. The tests with a 1 there, which
// expect play lines, wait 3200 instead.
constexpr const char* kAtMenu = "wait 2100\n";
// The umlaut is UTF-8 here, two bytes, as the text screen helper returns it. The print line in the
// trace holds the same letter as the single byte 0x81.
const std::string kTitleLine = "Brinkels QUADERROLLEN - Neufassung f\xC3\xBCr heutige PCs";

// The trace lines from the first line equal to `from` up to the end.
std::vector<std::string> opsFrom(const std::vector<TraceLine>& lines, const std::string& from) {
    std::vector<std::string> out;
    const int at = findOp(lines, from);
    // A missing line gives an empty result, so callers assert the size before they build a range
    // from the first few elements.
    if (at < 0) return out;
    for (size_t i = static_cast<size_t>(at); i < lines.size(); ++i) out.push_back(lines[i].op);
    return out;
}

// The ops between a key line and the next key line.
std::vector<std::string> opsAfterKey(const std::vector<TraceLine>& lines, size_t keyIndex) {
    std::vector<std::string> out;
    // The prefix test stops at whatever key comes next. After the last key of a run the result
    // reaches to the end of the trace.
    for (size_t i = keyIndex + 1; i < lines.size() && lines[i].op.rfind("key ", 0) != 0; ++i)
        out.push_back(lines[i].op);
    return out;
}

// Tiles lie 40 pixels apart with column 1 at x 45, so x is 5 + 40 * column, and y follows the same
// rule for rows. The player starts at 85 (column 2), the box is at 125 (column 3) and the target
// at 205 (column 5). The first Right pushes the box to 165, the second puts it on the target,
// where it turns into a wall tile. Each step draws the player first, then the floor left behind,
// then the box or wall.
TEST(GameLevels, PushThenFixDrawsThreeTilesInOrder) {
    GameDir dir("1\r\n1\r\n", 0);
    writeLevel(dir.path(), 1,
               {"22222222222222", "20304000000002", "20000000000002", "20000000000002", "20000000000002",
                "20000000000002", "20000000000002", "22222222222222"});
    const GameRun run = runScripted(dir.path(),
                                    "wait 3200\nkey Enter\nwait 1000\nkey Right\nwait 100\nshot pushed\n"
                                    "key Right\nwait 100\nshot fixed\n",
                                    20);
    const auto lines = parseTrace(run.trace);
    const int push = findOp(lines, "key 0,77");
    ASSERT_GE(push, 0);
    EXPECT_EQ(opsAfterKey(lines, static_cast<size_t>(push)),
              (std::vector<std::string>{"putImage weser 125 85 Copy", "putImage boden 85 85 Copy",
                                        "putImage kiste 165 85 Copy", "play \"MBO0L32E\""}));
    // Searching from one past the first push finds the second Right, as both have the same trace
    // text.
    const int fix = findOp(lines, "key 0,77", static_cast<size_t>(push) + 1);
    ASSERT_GE(fix, 0);
    const auto afterFix = opsAfterKey(lines, static_cast<size_t>(fix));
    ASSERT_GE(afterFix.size(), 5u);
    // This was the only box, so the level ends here and more ops follow the pause. Only the first
    // five belong to the fix, and the size check above keeps the range inside the vector.
    EXPECT_EQ(std::vector<std::string>(afterFix.begin(), afterFix.begin() + 5),
              (std::vector<std::string>{"putImage weser 165 85 Copy", "putImage boden 125 85 Copy",
                                        "putImage mauer 205 85 Copy", "play \"T255L32mlO3CD<CD>>CD<<CD>>CD<<CD>CD\"",
                                        "pause 1"}));

    // Columns and rows count from 1, so column 2 is the start cell, which must have become floor
    // again.
    const media::Framebuffer& pushed = run.shots.at("pushed");
    EXPECT_EQ(cellColour(pushed, 2, 2), colour::kFloor);
    EXPECT_EQ(cellColour(pushed, 3, 2), colour::kPlayer);
    EXPECT_EQ(cellColour(pushed, 4, 2), colour::kBox);
    const media::Framebuffer& fixed = run.shots.at("fixed");
    EXPECT_EQ(cellColour(fixed, 4, 2), colour::kPlayer);
    EXPECT_EQ(cellColour(fixed, 5, 2), colour::kWall);
}

TEST(GameLevels, BlockedMovesDrawNothingAndStaySilent) {
    struct Case {
        const char* name;
        const char* row2;  // the player starts in column 2 of row 2
        const char* row3;
        // The arrow that points at the obstacle: Up runs into the top wall, Down meets the target
        // in row 3, and Right meets whatever stands in column 3.
        const char* key;
    } cases[] = {
        {"wall", "20300000000002", "20000000000002", "Up"},
        {"target", "20400000000002", "20000000000002", "Right"},
        {"target below", "20000000000002", "24000000000002", "Down"},
        {"box against wall", "20320000000002", "20000000000002", "Right"},
        {"box against box", "20330000000002", "20000000000002", "Right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sound is switched on, because in a silent game the missing play line would prove
        // nothing.
        GameDir dir("1\r\n1\r\n", 0);
        // A box far away keeps the level from being complete at once.
        writeLevel(dir.path(), 1,
                   {"22222222222222", c.row2, c.row3, "20000000000002", "20000000000342", "20000000000002",
                    "20000000000002", "22222222222222"});
        // The closing Escape bounds the stretch under test: opsAfterKey stops at its key line, so
        // what leaving the level draws is not counted.
        const GameRun run = runScripted(
            dir.path(), std::string("wait 3200\nkey Enter\nwait 1000\nkey ") + c.key + "\nwait 500\nkey Escape\n", 10);
        const auto lines = parseTrace(run.trace);
        // The cases use different arrows, so the search goes by the shared prefix of their
        // two-part codes. The Enter before it has a one-part code and does not match.
        const auto arrow =
            std::find_if(lines.begin(), lines.end(), [](const TraceLine& t) { return t.op.rfind("key 0,", 0) == 0; });
        ASSERT_NE(arrow, lines.end());
        // An empty list also means that the player is not redrawn on the spot.
        EXPECT_EQ(opsAfterKey(lines, static_cast<size_t>(arrow - lines.begin())), std::vector<std::string>{});
    }
}

TEST(GameLevels, OddCodesAreWalkableAndDrawnAsFloorWhenLeft) {
    GameDir dir("1\r\n0\r\n", 0);
    // The values are given as integers because -1 does not fit the one-digit strings of
    // writeLevel. In row 2 the odd codes fill columns 3 to 5, between the player in column 2 and
    // the box in column 6, with the target in column 7.
    writeLevelValues(dir.path(), 1, {2, 2, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2, 2,  //
                                     2, 0, 1, 7, -1, 3, 4, 0, 0, 0, 0, 0, 0, 2,  //
                                     2, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 2,  //
                                     2, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 2,  //
                                     2, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 2,  //
                                     2, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 2,  //
                                     2, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 2,  //
                                     2, 2, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2, 2});
    const GameRun run = runScripted(dir.path(),
                                    "wait 2100\nkey Enter\nwait 100\nshot board\n"
                                    "key Right Right Right\nwait 100\nshot walked\n"
                                    "key Right\nwait 3000\nkey Space\n");
    EXPECT_EQ(run.exitCode, 0);
    const media::Framebuffer& board = run.shots.at("board");
    // Codes 1, 7 and -1 draw nothing: the blank screen shows.
    for (int column : {3, 4, 5}) EXPECT_EQ(cellColour(board, column, 2), 0) << column;
    const media::Framebuffer& walked = run.shots.at("walked");
    // Three Rights lead from column 2 to column 5. Columns 3 and 4 were blank before and show
    // floor now, since leaving a cell paints floor whatever code it held.
    for (int column : {2, 3, 4}) EXPECT_EQ(cellColour(walked, column, 2), colour::kFloor) << column;
    EXPECT_EQ(cellColour(walked, 5, 2), colour::kPlayer);
    // The fourth Right fixed the box on the target and won the one-level game.
    EXPECT_NE(findOp(parseTrace(run.trace), "putImage winner 0 0 Copy"), -1);
}

TEST(GameLevels, ThreeLevelsThenVictoryAndTheTitleLine) {
    // The first settings line decides when the game is won: it ends after 3 levels although 5 is
    // passed as the second argument.
    GameDir dir("3\r\n0\r\n", 5);
    // All keys at once: the later Rights wait in the keyboard buffer through
    // each level-end pause and move the player in the next level.
    const GameRun run = runScripted(
        dir.path(), std::string(kAtMenu) + "key Enter Right Right Right\nwait 7000\nshot victory\nkey Space\n");
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = parseTrace(run.trace);
    std::vector<std::string> levels;
    // The number is printed on the line right after its locate, so the loop stops one short of the
    // end to keep i + 1 valid.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].op == "locate 26 18") levels.push_back(lines[i + 1].op);
    }
    EXPECT_EQ(levels, (std::vector<std::string>{"print \" 1 \"", "print \" 2 \"", "print \" 3 \""}));

    // The sound is off, so the closing pause follows the last wall tile with no play line between
    // them. The title line is printed only after the return to text mode with 80 columns.
    const std::vector<std::string> ending = {"putImage mauer 165 85 Copy",
                                             "pause 1",
                                             "clearScreen",
                                             "setScreen 7",
                                             "putImage winner 0 0 Copy",
                                             "pause 3",
                                             "key 32",
                                             "setScreen 0",
                                             "setWidth 80",
                                             "print \"Brinkels QUADERROLLEN - Neufassung f\x81r heutige PCs\"",
                                             "endLine",
                                             "pause 1",
                                             "exit 0"};
    std::vector<std::string> tail;
    // In a trace shorter than the 13 expected lines the unsigned start index wraps to a huge
    // value, the loop body never runs, and the comparison below fails on an empty tail.
    for (size_t i = lines.size() - ending.size(); i < lines.size(); ++i) tail.push_back(lines[i].op);
    EXPECT_EQ(tail, ending);

    EXPECT_EQ(pixelAt(run.shots.at("victory"), 160, 100), colour::kWinner);
    EXPECT_FALSE(run.finalScreen.graphics);
    EXPECT_EQ(game::nonBlankTextLines(run.finalScreen), std::vector<std::string>{kTitleLine});
}

// The order matters on both sides of the screen switch: the fixing tune and the pause come before
// the clear, while the jingle comes after setScreen 7 and ahead of the picture.
TEST(GameLevels, WithSoundTheVictoryJingleStartsOnTheNewScreenBeforeThePicture) {
    GameDir dir("1\r\n1\r\n", 1);
    const GameRun run = runScripted(dir.path(), "wait 3200\nkey Enter\nwait 500\nkey Right\nwait 6000\nkey Space\n");
    ASSERT_EQ(run.exitCode, 0);
    const auto ops = opsFrom(parseTrace(run.trace), "putImage mauer 165 85 Copy");
    ASSERT_GE(ops.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 8),
              (std::vector<std::string>{"putImage mauer 165 85 Copy", "play \"T255L32mlO3CD<CD>>CD<<CD>>CD<<CD>CD\"",
                                        "pause 1", "clearScreen", "setScreen 7", "play \"MBT160O1L8CDEDCDL4ECC\"",
                                        "putImage winner 0 0 Copy", "pause 3"}));
}

TEST(GameLevels, AKeyDuringTheVictoryPauseEndsTheWaitAtOnce) {
    GameDir dir("1\r\n0\r\n", 1);
    // The x is typed 2000 ms after Right, so at most that far into the victory pause, which runs
    // for about 3 seconds. It has to wait in the buffer until then.
    const GameRun run = runScripted(dir.path(), std::string(kAtMenu) + "key Enter Right\nwait 2000\nkey x\n");
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = parseTrace(run.trace);
    const int pause = findOp(lines, "pause 3");
    const int key = findOp(lines, "key 120");
    ASSERT_GE(pause, 0);
    // The key line is traced when the game takes the key, so it must come directly after the pause
    // with no other op between.
    ASSERT_EQ(key, pause + 1);
    // 55 ticks of the system clock, the first one within a tick of the call.
    const double waited = lines[static_cast<size_t>(key)].ms - lines[static_cast<size_t>(pause)].ms;
    // A tick lasts about 54.925 ms. 54 full ticks make 2966 ms and 55 make 3021 ms, and the
    // partial first tick puts the result between them. Had the key cut the pause short, the gap
    // would be at most about 2000 ms.
    EXPECT_GT(waited, 2966.0 - 0.1);
    EXPECT_LT(waited, 3021.0 + 0.1);
}

TEST(GameLevels, ALevelWithoutBoxesEndsAfterTheFirstPass) {
    GameDir dir("2\r\n0\r\n", 0);
    writeLevel(dir.path(), 1, kNoBoxLevel);
    writeLevel(dir.path(), 2, kOnePushLevel);
    const GameRun run = runScripted(dir.path(), std::string(kAtMenu) + "key Enter\nwait 100\nshot done\n", 10);
    const auto ops = opsFrom(parseTrace(run.trace), "putImage weser 85 85 Copy");
    ASSERT_GE(ops.size(), 4u);
    // With no box left to fix, the level counts as complete once the player has been drawn,
    // without a key. The wall tile at 45 45 is the top left cell of level 2.
    EXPECT_EQ(
        std::vector<std::string>(ops.begin(), ops.begin() + 4),
        (std::vector<std::string>{"putImage weser 85 85 Copy", "pause 1", "clearScreen", "putImage mauer 45 45 Copy"}));
}

TEST(GameLevels, EscapeWinsOverACompleteLevel) {
    GameDir dir("2\r\n0\r\n", 0);
    // Only level 1 is written, since Escape must leave before level 2 is needed.
    writeLevel(dir.path(), 1, kNoBoxLevel);
    const GameRun run =
        runScripted(dir.path(), std::string(kAtMenu) + "key Enter Escape\nwait 100\nkey Up Enter\n", 10);
    EXPECT_EQ(run.exitCode, 0);
    const auto ops = opsFrom(parseTrace(run.trace), "putImage weser 85 85 Copy");
    ASSERT_GE(ops.size(), 3u);
    // The pass reads the waiting key before it acts on the finished level. Escape therefore goes
    // straight to the screen switch, without the pause and clear of a normal level end.
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 3),
              (std::vector<std::string>{"putImage weser 85 85 Copy", "key 27", "setScreen 7"}));
}

TEST(GameLevels, KeysTypedDuringTheLevelEndPauseMoveInTheNextLevel) {
    GameDir dir("2\r\n0\r\n", 2);
    // The Right for level 2 comes while level 1's closing pause runs.
    const GameRun run =
        runScripted(dir.path(), std::string(kAtMenu) +
                                    "key Enter\nwait 300\nkey Right\nwait 300\nkey Right\nwait 3000\nkey Space\n");
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = parseTrace(run.trace);
    // If the first Right is missing, -1 becomes the largest size_t and adding 1 wraps it to 0. The
    // search then starts at the top, finds nothing either, and the assertion below reports it.
    const int second = findOp(lines, "key 0,77", static_cast<size_t>(findOp(lines, "key 0,77")) + 1);
    ASSERT_GE(second, 0);
    // Had the key been taken during level 1's closing pause, the line before it would be that
    // pause and not the player drawn at the start cell.
    EXPECT_EQ(lines[static_cast<size_t>(second) - 1].op, "putImage weser 85 85 Copy")
        << "taken by level 2's first pass";
    EXPECT_NE(findOp(lines, "putImage winner 0 0 Copy"), -1);
}

}  // namespace
}  // namespace testsupport
