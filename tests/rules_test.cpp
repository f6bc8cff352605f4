// The move rule of play and the board it works on: what one arrow key does
// for every kind of cell ahead and beyond, bounds, and level reading.

#include <gtest/gtest.h>

#include <string>

#include "game/board.h"
#include "game/rules.h"
#include "media/service_error.h"
#include "tests/support/board_print.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_dir.h"

namespace {

using game::Board;
using game::Cell;
using game::MoveOutcome;
using game::Step;

TEST(MoveRule, OneMoveOntoEachKindOfCell) {
    struct Case {
        const char* name = nullptr;
        Step step;
        int16_t ahead = 0, beyond = 0;
        MoveOutcome outcome{};
        int16_t aheadAfter = 0, beyondAfter = 0;
    };
    const Case cases[] = {
        {"floor", {1, 0}, 0, 0, MoveOutcome::Step, 0, 0},
        {"blank", {1, 0}, 1, 0, MoveOutcome::Step, 1, 0},
        {"unknown code", {1, 0}, 7, 0, MoveOutcome::Step, 7, 0},
        {"negative code", {1, 0}, -1, 0, MoveOutcome::Step, -1, 0},
        {"wall", {1, 0}, 2, 0, MoveOutcome::Blocked, 2, 0},
        {"target", {1, 0}, 4, 0, MoveOutcome::Blocked, 4, 0},
        {"box onto floor", {1, 0}, 3, 0, MoveOutcome::Push, 0, 3},
        {"box onto blank", {1, 0}, 3, 1, MoveOutcome::Push, 0, 3},
        {"box onto unknown code", {1, 0}, 3, 9, MoveOutcome::Push, 0, 3},
        {"box against wall", {1, 0}, 3, 2, MoveOutcome::Blocked, 3, 2},
        {"box against box", {1, 0}, 3, 3, MoveOutcome::Blocked, 3, 3},
        {"box onto target", {1, 0}, 3, 4, MoveOutcome::Fix, 0, 2},
        {"box pushed left onto target", {-1, 0}, 3, 4, MoveOutcome::Fix, 0, 2},
        {"box pushed up onto floor", {0, -1}, 3, 0, MoveOutcome::Push, 0, 3},
        {"box pushed down against a box", {0, 1}, 3, 3, MoveOutcome::Blocked, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Cell from{4, 4};
        Board board;
        board.at(from) = 3;  // under the player: never looked at
        board.at(from + c.step) = c.ahead;
        board.at(from + c.step + c.step) = c.beyond;
        Board want = board;
        want.at(from + c.step) = c.aheadAfter;
        want.at(from + c.step + c.step) = c.beyondAfter;
        EXPECT_EQ(game::makeMove(board, from, c.step), c.outcome);
        EXPECT_EQ(board, want);
    }
}

TEST(MoveRule, TestsPastTheEdgeRaiseError9AndChangeNothing) {
    struct Case {
        const char* name = nullptr;
        Cell from;
        Step step;
        Cell box;  // a box on the board, or (-1, -1) for none
    };
    const Case cases[] = {
        {"left of column 0", {0, 0}, {-1, 0}, {-1, -1}},     {"above row 0", {0, 0}, {0, -1}, {-1, -1}},
        {"below row 8", {14, 8}, {0, 1}, {-1, -1}},          {"a box pushed past column 14", {13, 0}, {1, 0}, {14, 0}},
        {"a box pushed past row 8", {3, 7}, {0, 1}, {3, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Board board;
        if (Board::contains(c.box)) board.at(c.box) = game::code(game::TileCode::Box);
        const Board before = board;
        EXPECT_EQ(testsupport::errorOf([&] { game::makeMove(board, c.from, c.step); }), media::kSubscriptOutOfRange);
        EXPECT_EQ(board, before);
    }
}

TEST(MoveRule, ColumnAndRowZeroAreCellsLikeAnyOther) {
    // Levels fill columns 1..14 and rows 1..8, but play may walk and push
    // along column 0 and row 0, which start as floor.
    Board board;
    board.at(2, 0) = game::code(game::TileCode::Box);
    EXPECT_EQ(game::makeMove(board, {1, 0}, {1, 0}), MoveOutcome::Push);
    EXPECT_EQ(board.at(3, 0), game::code(game::TileCode::Box));
    EXPECT_EQ(game::makeMove(board, {0, 1}, {0, -1}), MoveOutcome::Step);
}

TEST(LevelReading, StoresEachNumberAsItIsRead) {
    testsupport::TempDir dir;
    std::string codes;
    for (int k = 0; k < 112; ++k) codes += std::to_string(k % 5) + (k % 14 == 13 ? "\r\n" : " ");
    dir.write("l3", codes + "99\r\n");  // numbers after the 112th are never read
    std::string tooLarge = "2 40000";
    for (int k = 2; k < 111; ++k) tooLarge += " 2";  // one short as well: the large number fails first
    dir.write("large", tooLarge);
    dir.write("short", codes.substr(0, codes.size() - 4));

    // A failed read leaves its file open, as the game leaves it when it
    // stops; each read here has its own files.
    auto readCodes = [&](const char* name) {
        media::NumericFiles files(dir.path());
        return game::readLevelCodes(files, name);
    };
    EXPECT_EQ(game::levelFileName(3), "l3");
    const game::LevelCodes read = readCodes("l3");
    for (int k = 0; k < 112; ++k) ASSERT_EQ(read[static_cast<size_t>(k)], k % 5) << k;
    const Board board = game::boardOf(read);
    EXPECT_EQ(board.at(1, 1), 0);
    EXPECT_EQ(board.at(14, 1), 3);
    EXPECT_EQ(board.at(1, 2), 4);
    EXPECT_EQ(board.at(14, 8), 1);
    EXPECT_EQ(board.at(0, 5), 0);
    EXPECT_EQ(testsupport::errorOf([&] { readCodes("large"); }), media::kOverflow);
    EXPECT_EQ(testsupport::errorOf([&] { readCodes("short"); }), media::kInputPastEnd);
    EXPECT_EQ(testsupport::errorOf([&] { readCodes("missing"); }), media::kFileNotFound);
}

}  // namespace
