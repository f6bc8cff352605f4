// The level search: verdicts and shortest lengths of small levels worked
// out by hand, the search against a plain breadth-first search over whole
// game states on many tiny random levels, the promises of its slices, and
// werkzeug's budget.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/board_print.h"
#include "tests/support/level_play.h"
#include "tests/support/process.h"
#include "tools/level/corral.h"
#include "tools/level/layout.h"
#include "tools/level/level_file.h"
#include "tools/level/moves.h"
#include "tools/level/search.h"
#include "tools/level/solver.h"

namespace {

using game::Board;
using level::Verdict;

using testsupport::drawn;
using testsupport::fewestMovesByPlay;
using testsupport::playsThrough;

// Runs a search to its end in one go. A slice without limits ends only
// when the search is finished or has stopped short of it (out of memory,
// or with no state left where one should be), which fails the test.
level::Search finished(const Board& board) {
    level::Search search(board);
    search.run(level::Slice{});
    EXPECT_TRUE(search.finished()) << "stopped before the end";
    return search;
}

// The search, run to its end, finds a shortest solution of `moves` moves
// that plays through, or (moves -1) says the level is unsolvable.
void expectFinds(const Board& board, int moves) {
    const level::Search search = finished(board);
    EXPECT_EQ(search.verdict(), moves >= 0 ? Verdict::Solvable : Verdict::Unsolvable);
    if (moves < 0) return;
    ASSERT_NE(search.shortest(), nullptr);
    EXPECT_EQ(static_cast<int>(search.shortest()->moves.size()), moves) << search.shortest()->moves;
    EXPECT_TRUE(playsThrough(board, search.shortest()->moves)) << search.shortest()->moves;
}

struct HandCase {
    const char* name;
    const char* drawing;
    int moves;  // -1: unsolvable
};

// Each length counted by hand from the rules; the comment says how.
const HandCase kHandCases[] = {
    // R onto the target.
    {"one push onto the target", "#####\n#@$.#\n#####\n", 1},
    // R R.
    {"two pushes along a corridor", "######\n#@$ .#\n######\n", 2},
    // D R to stand behind the box, then R R.
    {"a step round before pushing", "#######\n#@    #\n#  $ .#\n#######\n", 4},
    // D D D R to get below the box, then U U: the target next to the start
    // is no way for the player.
    {"pushed up onto the target beside the start", "######\n#@.  #\n#    #\n# $  #\n#    #\n######\n", 6},
    {"more boxes than targets", "######\n#@$ .#\n# $  #\n######\n", -1},
    {"box in a corner", "#####\n#@  #\n#  $#\n# . #\n#####\n", -1},
    // The player never steps onto the target in front of it, so it cannot
    // move at all; were targets walkable, three moves would do.
    {"the player may not cross the target to the box", "#######\n#@.$ .#\n#######\n", -1},
    // The boxes can move only along the lower row, and a box pushed
    // right is fixed on the first target it meets: the far one stays open.
    {"the near target stops every box before the far one", "##########\n#@       #\n# $  $ ..#\n##########\n", -1},
    // The lower box can move only along its row and takes the left target;
    // the upper one must go right, then down onto the right target. Pushed
    // down at once it would be fixed on the left one and leave the lower box
    // none. Best: D D, R R (lower box placed), U, R (upper box right), U R,
    // D: 9.
    {"the fix rule decides which box takes which target", "#######\n#@    #\n#   $ #\n# $ ..#\n#######\n", 9},
};

TEST(LevelSearch, GivesTheVerdictsAndLengthsWorkedOutByHand) {
    for (const auto& c : kHandCases) {
        SCOPED_TRACE(c.name);
        const Board board = drawn(c.drawing);
        EXPECT_EQ(fewestMovesByPlay(board), c.moves);
        expectFinds(board, c.moves);
    }
}

struct CorralCase {
    const char* name;
    const char* drawing;
    std::vector<game::Cell> pushedFirst;  // empty: every box may be pushed first
};

// Boxes beside cells the player cannot walk to, at the start. Where the
// search may push those boxes alone, it must still find what the plain
// search finds; where one of them could later be pushed elsewhere, it may
// not narrow its choice.
const CorralCase kCorralCases[] = {
    // The cell between the lower targets is closed off by the box right of
    // it; that box can only ever go left, into it.
    {"the box beside a closed cell goes first, and the level stays solvable",
     "########\n#@     #\n#   $  #\n# . $  #\n#. $  .#\n########\n",
     {{4, 5}}},
    // The right box could be pushed up only from the cell below it, which
    // no way but through the box leads to, or down into that dead end: it
    // never moves, and no push of it can be made now, so the start is lost.
    {"a closed cell whose box can never be pushed loses the level",
     "#######\n#@ #$.#\n# .   #\n#  $ $#\n#.  # #\n#######\n",
     {{6, 4}}},
    // The upper box of the pair can go down into the closed cells now, and
    // left into them once the box beside it has moved: not first for sure.
    {"a box that could later be pushed another way is not taken first",
     "######\n#@   #\n#.   #\n# $$##\n#  .##\n######\n",
     {}},
};

TEST(LevelSearch, PushesTheBoxesOfAClosedOffPartFirstOnlyWhereThatLosesNoSolution) {
    for (const auto& c : kCorralCases) {
        SCOPED_TRACE(c.name);
        const Board board = drawn(c.drawing);
        const level::Layout layout(board);
        level::Cells start, open;
        start.add(Board::indexOf(game::kStart));
        for (size_t w = 0; w < 3; ++w) open.words[w] = layout.stepGround.words[w] & ~layout.startBoxes.words[w];
        const auto first =
            level::boxesToPushFirst(layout, layout.startBoxes, layout.targets, level::floodFrom(start, open));
        if (c.pushedFirst.empty()) {
            EXPECT_FALSE(first.has_value());
        } else {
            ASSERT_TRUE(first.has_value());
            level::Cells expected;
            for (const game::Cell cell : c.pushedFirst) expected.add(Board::indexOf(cell));
            EXPECT_TRUE(*first == expected) << "first of " << first->count() << ": cell " << first->first();
        }
        expectFinds(board, fewestMovesByPlay(board));
    }
}

struct SideCase {
    const char* name;
    const char* drawing;
    int pushes;  // a lone box's fewest pushes onto the target; -1: none
    int moves;   // the level's shortest solution; -1: unsolvable
};

// The box below the target can only be pushed up, from the cell below
// it. Where that cell is a dead end behind the box, the player never gets
// there and the level is lost from the start; with a way round to it,
// walking round and one push solve it: R R R R, D D, L, D, L, U.
const SideCase kSideCases[] = {
    {"the cell behind the box is a dead end behind it", "#######\n#@    #\n###.# #\n###$  #\n### ###\n#######\n", -1,
     -1},
    {"the player walks round to the cell behind the box", "#######\n#@    #\n###.# #\n###$  #\n###  ##\n#######\n", 1,
     10},
};

TEST(LevelSearch, ABoxIsPushedOnlyFromASideThePlayerCanWalkTo) {
    for (const auto& c : kSideCases) {
        SCOPED_TRACE(c.name);
        const Board board = drawn(c.drawing);
        const level::Layout layout(board);
        ASSERT_EQ(layout.targetCells.size(), 1U);
        const int pushes = layout.pushesTo[0][static_cast<size_t>(layout.startBoxes.first())];
        EXPECT_EQ(pushes >= level::kFar ? -1 : pushes, c.pushes);
        const int reference = fewestMovesByPlay(board);
        EXPECT_EQ(reference, c.moves);
        expectFinds(board, reference);
    }
}

// A tiny level: an interior of 4 x 3 to 6 x 4 cells in a ring of walls, some
// inner walls, 1 to 3 boxes and as many targets or one more on free cells.
Board tinyLevel(uint64_t seed) {
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto below = [&state](int n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int>(state % static_cast<uint64_t>(n));
    };
    const int width = 4 + below(3), height = 3 + below(2);
    std::string drawing = std::string(static_cast<size_t>(width + 2), '#') + "\n";
    std::vector<std::pair<int, int>> free;
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), ' '));
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            if (r == 0 && c == 0) continue;  // the start
            if (below(100) < 8)
                rows[static_cast<size_t>(r)][static_cast<size_t>(c)] = '#';
            else
                free.emplace_back(r, c);
        }
    const int boxes = 1 + below(3), targets = boxes + below(2);
    for (int i = 0; i < boxes + targets && !free.empty(); ++i) {
        const auto at = static_cast<size_t>(below(static_cast<int>(free.size())));
        rows[static_cast<size_t>(free[at].first)][static_cast<size_t>(free[at].second)] = i < boxes ? '$' : '.';
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(at));
    }
    rows[0][0] = '@';
    for (const auto& row : rows) drawing += "#" + row + "#\n";
    drawing += std::string(static_cast<size_t>(width + 2), '#') + "\n";
    return drawn(drawing);
}

TEST(LevelSearch, AgreesWithAPlainSearchOverGameStatesOnTinyLevels) {
    int solvable = 0, unsolvable = 0;
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        const Board board = tinyLevel(seed);
        SCOPED_TRACE(testing::PrintToString(board));
        const int reference = fewestMovesByPlay(board);
        const level::Search search = finished(board);
        ASSERT_EQ(search.verdict(), reference >= 0 ? Verdict::Solvable : Verdict::Unsolvable) << "seed " << seed;
        if (reference < 0) {
            ++unsolvable;
            continue;
        }
        ++solvable;
        ASSERT_NE(search.shortest(), nullptr);
        EXPECT_EQ(static_cast<int>(search.shortest()->moves.size()), reference) << "seed " << seed;
        EXPECT_TRUE(playsThrough(board, search.shortest()->moves)) << "seed " << seed;
    }
    // Both kinds in good numbers, or the comparison says little.
    EXPECT_GT(solvable, 40);
    EXPECT_GT(unsolvable, 40);
}

Board shipped(int n) { return level::readLevelFile(QR_DATA_DIR, "l" + std::to_string(n)); }

TEST(LevelSearch, SlicesTakeNoMoreStatesThanGivenAndEndWhereOneRunEnds) {
    const Board board = shipped(13);
    const level::Search whole = finished(board);
    ASSERT_NE(whole.shortest(), nullptr);

    level::Search sliced(board);
    size_t slices = 0;
    while (!sliced.finished()) {
        const size_t before = sliced.workDone();
        sliced.run(level::Slice::states(100));
        ASSERT_LE(sliced.workDone() - before, 100u);
        ASSERT_GT(sliced.workDone(), before);
        ++slices;
    }
    EXPECT_GT(slices, 10u);
    ASSERT_NE(sliced.shortest(), nullptr);
    EXPECT_EQ(sliced.shortest()->moves, whole.shortest()->moves);
    EXPECT_EQ(sliced.workDone(), whole.workDone());
}

TEST(LevelSearch, ASliceWhoseTimeIsUpTakesNoState) {
    level::Search search(shipped(17));
    search.run(level::Slice{SIZE_MAX, std::chrono::steady_clock::now()});
    EXPECT_EQ(search.workDone(), 0u);
    EXPECT_EQ(search.verdict(), Verdict::Undecided);
}

TEST(LevelSearch, StaysUndecidedWithinItsMemoryLimit) {
    constexpr size_t kLimit = size_t{64} << 10;
    level::Search search(shipped(17), level::SearchLimits{kLimit});
    while (!search.finished() && !search.outOfMemory()) {
        search.run(level::Slice::states(50));
        ASSERT_LE(search.memoryUsed(), kLimit);
    }
    EXPECT_TRUE(search.outOfMemory());
    EXPECT_EQ(search.shortest(), nullptr);
    EXPECT_LE(search.peakMemory(), kLimit);
    // Stopped for good: more work changes nothing.
    const size_t work = search.workDone();
    search.run(level::Slice::states(50));
    EXPECT_EQ(search.workDone(), work);
}

TEST(LevelSearch, CancelFreesItsTablesAndKeepsTheVerdict) {
    level::Search search(shipped(17));
    search.run(level::Slice::states(500));
    ASSERT_GT(search.memoryUsed(), 0u);
    search.cancel();
    EXPECT_EQ(search.memoryUsed(), 0u);
    EXPECT_FALSE(search.finished());
    const size_t work = search.workDone();
    search.run(level::Slice::states(500));
    EXPECT_EQ(search.workDone(), work);

    // Decided solvable, then cancelled before the shortest solution.
    level::Search decided(drawn("#######\n#@    #\n#   $ #\n# $ ..#\n#######\n"));
    while (decided.verdict() == Verdict::Undecided) decided.run(level::Slice::states(1));
    decided.cancel();
    EXPECT_EQ(decided.verdict(), Verdict::Solvable);
    EXPECT_EQ(decided.shortest(), nullptr);
}

TEST(LevelSearch, ABudgetTooShortForTheSearchLeavesItUndecided) {
    const auto result = level::solveWithin(shipped(17), std::chrono::duration<double>(0));
    EXPECT_EQ(result.verdict, Verdict::Undecided);
    EXPECT_EQ(level::undecidedText(result, std::chrono::duration<double>(1.5)), "undecided after 1.5 s");
}

TEST(LevelSearch, WerkzeugSaysUndecidedWhenTheBudgetRunsOut) {
    // Level 17 takes tens of milliseconds to its shortest solution, far more
    // than the budget; level 1 far less than its.
    const std::string data = QR_DATA_DIR;
    const auto solve =
        testsupport::runProgram({QR_WERKZEUG, "level", "solve", "--budget", "0.001", data + "/l17"}, data);
    EXPECT_EQ(solve.exitCode, 1);
    EXPECT_EQ(solve.out, "undecided after 0.001 s\n");
    const auto check = testsupport::runProgram({QR_WERKZEUG, "level", "check", "--budget", "60", data + "/l1"}, data);
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.out, data + "/l1: ok, 1 boxes, 1 targets, shortest 10 moves\n");
}

}  // namespace
