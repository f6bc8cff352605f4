// The level library: the solver against a plain search over moves, the edge
// check, reading and writing level files, and the verdicts of a level check.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/board_print.h"
#include "tests/support/level_play.h"
#include "tests/support/temp_dir.h"
#include "tools/level/check.h"
#include "tools/level/level_file.h"
#include "tools/level/moves.h"
#include "tools/level/solver.h"

namespace {

using game::Board;

using testsupport::boxesOf;
using testsupport::drawn;
using testsupport::fewestMovesByPlay;
using testsupport::playsThrough;

// Only the existence of a solution is stored; the shortest length to compare with comes from
// fewestMovesByPlay.
struct SolverCase {
    const char* name;
    const char* drawing;
    bool solvable;
};

// A level is solved when every box is on a target, so a spare target does no harm but a spare box
// makes it unsolvable. In the straight push, D puts the player left of the box and R R moves it
// from column 3 to column 5: three moves.
const SolverCase kSolverCases[] = {
    {"straight push", "######\n#@   #\n# $ .#\n######\n", true},
    {"box must go round a corner", "#######\n#@    #\n#  $  #\n###   #\n__#  .#\n__#####\n", true},
    {"player walks round a target that blocks the short way", "#######\n#@ #  #\n#  .  #\n# $   #\n#     #\n#######\n",
     true},
    {"two boxes", "########\n#@     #\n# $ $ .#\n#     .#\n########\n", true},
    {"more targets than boxes", "######\n#@   #\n# $ .#\n#  . #\n######\n", true},
    {"three boxes in a small room", "#######\n#@    #\n# $ $ #\n#  $  #\n#. . .#\n#######\n", true},
    {"box in a corner", "#####\n#@  #\n#  $#\n# . #\n#####\n", false},
    {"more boxes than targets", "######\n#@   #\n# $$.#\n#    #\n######\n", false},
    {"a box cannot cross a target to reach the far one", "#########\n#@      #\n# $ $..##\n#########\n", false},
    {"the only way behind the box is over a target", "#########\n#@  #   #\n#   . $ #\n#   #  .#\n#########\n", false},
};

// Both searches must agree with the table, then with each other on the length. Another path of the
// same length would still pass, since the moves are replayed and not compared with a fixed string.
TEST(Solver, FindsTheShortestSolutionExactlyWhenThereIsOne) {
    for (const auto& c : kSolverCases) {
        SCOPED_TRACE(c.name);
        const Board board = drawn(c.drawing);
        const int reference = fewestMovesByPlay(board);
        const auto solution = level::solve(board);
        ASSERT_EQ(solution.has_value(), c.solvable);
        ASSERT_EQ(reference >= 0, c.solvable);
        if (!solution) continue;
        EXPECT_EQ(static_cast<int>(solution->moves.size()), reference) << solution->moves;
        EXPECT_TRUE(playsThrough(board, solution->moves)) << solution->moves;
        // Each box starts off the targets and so needs at least one push.
        EXPECT_GE(solution->pushes, boxesOf(board));
    }
}

// The solution must be present but empty; an absent one would mean unsolvable.
TEST(Solver, ALevelWithoutBoxesNeedsNoMove) {
    const auto solution = level::solve(drawn("#####\n#@ .#\n#####\n"));
    ASSERT_TRUE(solution);
    EXPECT_EQ(solution->moves, "");
    EXPECT_EQ(solution->pushes, 0);
}

TEST(Solver, CountsPushesOfItsSolution) {
    // Three pushes in a row after one step down.
    const auto solution = level::solve(drawn("#######\n#@    #\n# $  .#\n#######\n"));
    ASSERT_TRUE(solution);
    EXPECT_EQ(solution->moves, "DRRR");
    EXPECT_EQ(solution->pushes, 3);
}

TEST(EdgeCheck, FindsEveryWayPastTheBoard) {
    struct Case {
        const char* name;
        const char* drawing;
        bool past;
    };
    // The start is column 2, row 2, so with a gap in column 1 two steps left lead to column 0. For
    // the gap above the box, R first pushes the box from column 3 to 4, then U U leads to row 0:
    // the check has to follow pushes as well as steps.
    const Case cases[] = {
        {"walled in", "######\n#@$ .#\n######\n", false},
        {"gap to column 0", "######\n @$ .#\n######\n", true},
        {"blank gap to row 0", "##_###\n#@$ .#\n######\n", true},
        {"gap behind a target", "######\n#@$ .#\n#.####\n#_____\n", false},
        {"gap at the far edge", "##############\n#@            \n# $.##########\n##############\n", true},
        {"only a box reaches the edge", "##############\n#@         $ \n#############.\n", true},
        // The level ends with the first key when it holds no box, so the
        // player never gets near the gap.
        {"no box, open to the right", "#####\n#@  _\n#####\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(level::reachesPastBoard(drawn(c.drawing)), c.past);
    }
}

TEST(LevelFiles, DrawingAndFileTextRoundTripThroughTheGamesReader) {
    const char* drawing = "#########\n#@ $  . #\n#_ #   ##\n#########\n";
    const Board board = drawn(drawing);
    const std::string text = level::levelFileText(board);
    // Nine walls and five blanks that fill the row up to 14 codes: 14 digits, 13 spaces and the
    // line end make 29 characters.
    EXPECT_EQ(text.substr(0, 29), "2 2 2 2 2 2 2 2 2 1 1 1 1 1\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
    testsupport::TempDir dir;
    dir.write("l5", text);
    EXPECT_EQ(level::readLevelFile(dir.path(), "l5"), board);
    // Blanks at the end of a row are dropped, but each of the four empty rows keeps its line.
    EXPECT_EQ(level::levelDrawing(board), std::string(drawing) + "\n\n\n\n");
}

TEST(LevelFiles, DrawingsWithFaultsAreRefused) {
    const char* bad[] = {
        "#@#x\n",                       // unknown cell
        "###############\n",            // 15 columns
        "#\n#\n#\n#\n#\n#\n#\n#\n#\n",  // 9 rows
        "####\n##@#\n",                 // start elsewhere than column 2, row 2
    };
    for (const char* drawing : bad) {
        // A fresh string for each drawing, so a message left by an earlier one cannot satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(level::parseLevelDrawing(drawing, error)) << drawing;
        EXPECT_FALSE(error.empty());
    }
}

TEST(LevelCheck, GivesOneVerdictPerFault) {
    testsupport::TempDir dir;
    auto file = [](const std::string& drawing) {
        std::string error;
        return level::levelFileText(*level::parseLevelDrawing(drawing, error));
    };
    dir.write("good", file("#######\n#@    #\n# $ ..#\n#######\n"));
    std::string shortFile;
    // A board is 14 by 8, 112 codes; with 111 the reader runs out of input on the last one.
    for (int i = 0; i < 111; ++i) shortFile += "2\r\n";
    dir.write("short", shortFile);
    // The text of a lone wall starts with the code 2; substr(1) cuts it off and 40000, above
    // 32767, takes its place.
    dir.write("huge", "40000" + file("#").substr(1));  // first code out of the 16-bit range
    dir.write("wallstart", file("####\n###\n####\n"));
    // This box can never move either, with walls to its left and below it, so the case also shows
    // that an open edge is reported before unsolvability.
    dir.write("open", file("#####\n#@   \n#$.##\n#####\n"));
    dir.write("stuck", file("#####\n#@ $#\n# . #\n#####\n"));
    const std::map<std::string, std::string> expected{
        {"good", "ok, 1 boxes, 2 targets, shortest 3 moves"},
        {"missing", "error 53"},
        {"short", "error 62"},
        {"huge", "error 6"},
        {"wallstart", "start not walkable"},
        {"open", "not enclosed"},
        {"stuck", "unsolvable"},
    };
    for (const auto& [name, verdict] : expected) {
        const auto result = level::checkLevel(dir.path(), name);
        EXPECT_EQ(result.verdict, verdict) << name;
        EXPECT_EQ(result.ok, name == "good") << name;
    }
}

}  // namespace
