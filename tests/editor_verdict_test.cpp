// The editor's verdict search: verdicts on boards with known answers, and a
// search overtaken by an edit that does not hold up the next verdict.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "editor/verdict_search.h"
#include "tools/level/level_file.h"

namespace {

using namespace std::chrono_literals;

game::Board drawn(const std::string& text) {
    std::string error;
    const auto board = level::parseLevelDrawing(text, error);
    EXPECT_TRUE(board.has_value()) << error;
    return board.value_or(game::Board{});
}

// Ten boxes in an open room: proven solvable at once, but its shortest
// solution takes seconds and more than the search's tables may hold.
const char* const kHard =
    "##############\n"
    "#@           #\n"
    "# $ $ $ $ $  #\n"
    "#  . . . . . #\n"
    "#            #\n"
    "# $ $ $ $ $  #\n"
    "#  . . . . . #\n"
    "##############\n";

TEST(VerdictSearch, KnownAnswers) {
    const struct {
        const char* board;
        editor::Verdict::Kind kind;
        int moves;
        int pushes;
    } cases[] = {
        {"#####\n#@$.#\n#####\n", editor::Verdict::Kind::Solvable, 1, 1},
        {"######\n#@ $.#\n######\n", editor::Verdict::Kind::Solvable, 2, 1},
        {"#####\n#@ .#\n#  $#\n#####\n", editor::Verdict::Kind::Unsolvable, 0, 0},  // a box in a corner
        {"####\n#@ #\n####\n", editor::Verdict::Kind::Solvable, 0, 0},              // nothing to place
    };
    const auto search = editor::makeVerdictSearch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        search->start(drawn(c.board));
        search->step(editor::VerdictSearch::kUntilDecided);
        const editor::Verdict v = search->result();
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.moves(), c.moves);
        EXPECT_EQ(v.pushes, c.pushes);
    }
}

TEST(VerdictSearch, AnOvertakenSearchHoldsNothingUp) {
    const auto search = editor::makeVerdictSearch();
    search->start(drawn(kHard));
    search->step(100ms);
    EXPECT_EQ(search->result().kind, editor::Verdict::Kind::Thinking);
    // The next board's verdict comes although the hard search could not
    // have ended; the budget is only a guard against a hang.
    search->start(drawn("######\n#@ $.#\n######\n"));
    search->step(60s);
    EXPECT_EQ(search->result().kind, editor::Verdict::Kind::Solvable);
    EXPECT_EQ(search->result().solution, "RR");

    search->start(drawn(kHard));
    search->cancel();
    EXPECT_EQ(search->result().kind, editor::Verdict::Kind::Undecided);
    search->start(drawn(kHard));
    // Going away while a search runs ends it: the test would hang otherwise.
}

}  // namespace
