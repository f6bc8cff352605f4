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

std::string_view playFaultText(PlayFault fault) {
    return fault == PlayFault::StartNotWalkable ? "start not walkable" : "not enclosed";
}

CheckResult checkLevel(const std::filesystem::path& dir, std::string_view name) {
    game::Board board;
    try {
        board = readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        return {false, "error " + std::to_string(e.number)};
    }
    if (const auto fault = playFault(board)) return {false, std::string(playFaultText(*fault))};
    const auto solution = solve(board);
    if (!solution) return {false, "unsolvable"};
    return {true, "ok, " + std::to_string(countOnLevel(board, game::TileCode::Box)) + " boxes, " +
                      std::to_string(countOnLevel(board, game::TileCode::Target)) + " targets, shortest " +
                      std::to_string(solution->moves.size()) + " moves"};
}

}  // namespace level
