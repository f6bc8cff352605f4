/*
 * Judges one level file and puts the verdict into words. checkLevel goes from cheap to costly and
 * stops at the first fault: reading the file, the faults playFault sees on the board itself, then
 * the solver within its budget.
 */
#include "tools/level/check.h"

#include "game/rules.h"
#include "media/service_error.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"

namespace level {

std::optional<PlayFault> playFault(const game::Board& board) {
    // The player can stand only where it could step to.
    if (game::aheadOutcome(board.at(game::kStart)) != game::MoveOutcome::Step) return PlayFault::StartNotWalkable;
    if (reachesPastBoard(board)) return PlayFault::NotEnclosed;
    return std::nullopt;
}

// Anything but StartNotWalkable reads as "not enclosed", so a new PlayFault needs its own case
// here.
std::string_view playFaultText(PlayFault fault) {
    return fault == PlayFault::StartNotWalkable ? "start not walkable" : "not enclosed";
}

CheckResult checkLevel(const std::filesystem::path& dir, std::string_view name,
                       std::optional<std::chrono::duration<double>> budget) {
    game::Board board;
    try {
        board = readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        // Only a ServiceError becomes a verdict; other exceptions pass to the caller.
        return {false, "error " + std::to_string(e.number)};
    }
    // The solver is thus given only boards on which playFault found nothing.
    if (const auto fault = playFault(board)) return {false, std::string(playFaultText(*fault))};
    const BudgetedSolve result = solveWithin(board, budget);
    if (result.verdict == Verdict::Unsolvable) return {false, "unsolvable"};
    if (result.verdict == Verdict::Undecided) return {false, undecidedText(result, budget)};
    const std::string counts = "ok, " + std::to_string(countOnLevel(board, game::TileCode::Box)) + " boxes, " +
                               std::to_string(countOnLevel(board, game::TileCode::Target)) + " targets, ";
    // Past the two returns above the level counts as solvable. An empty shortest means its length
    // is still open, so the level stays ok and the text says undecided in place of a number.
    if (!result.shortest) return {true, counts + "shortest " + undecidedText(result, budget)};
    return {true, counts + "shortest " + std::to_string(result.shortest->moves.size()) + " moves"};
}

}  // namespace level
