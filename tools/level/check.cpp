#include "tools/level/check.h"

#include "game/rules.h"
#include "media/service_error.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"

namespace level {

CheckResult checkLevel(const std::filesystem::path& dir, std::string_view name,
                       std::optional<std::chrono::duration<double>> budget) {
    game::Board board;
    try {
        board = readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        return {false, "error " + std::to_string(e.number)};
    }
    // The player can stand only where it could step to.
    if (game::aheadOutcome(board.at(game::kStart)) != game::MoveOutcome::Step) return {false, "start not walkable"};
    if (reachesPastBoard(board)) return {false, "not enclosed"};
    const BudgetedSolve result = solveWithin(board, budget);
    if (result.verdict == Verdict::Unsolvable) return {false, "unsolvable"};
    if (result.verdict == Verdict::Undecided) return {false, undecidedText(result, budget)};
    const std::string counts = "ok, " + std::to_string(countOnLevel(board, game::TileCode::Box)) + " boxes, " +
                               std::to_string(countOnLevel(board, game::TileCode::Target)) + " targets, ";
    if (!result.shortest) return {true, counts + "shortest " + undecidedText(result, budget)};
    return {true, counts + "shortest " + std::to_string(result.shortest->moves.size()) + " moves"};
}

}  // namespace level
