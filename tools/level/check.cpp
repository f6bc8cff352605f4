#include "tools/level/check.h"

#include "game/rules.h"
#include "media/service_error.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"

namespace level {

std::optional<std::string> playFault(const game::Board& board) {
    // The player can stand only where it could step to.
    if (game::aheadOutcome(board.at(game::kStart)) != game::MoveOutcome::Step) return "start not walkable";
    if (reachesPastBoard(board)) return "not enclosed";
    return std::nullopt;
}

CheckResult checkLevel(const std::filesystem::path& dir, std::string_view name) {
    game::Board board;
    try {
        board = readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        return {false, "error " + std::to_string(e.number)};
    }
    if (const auto fault = playFault(board)) return {false, *fault};
    const auto solution = solve(board);
    if (!solution) return {false, "unsolvable"};
    return {true, "ok, " + std::to_string(countOnLevel(board, game::TileCode::Box)) + " boxes, " +
                      std::to_string(countOnLevel(board, game::TileCode::Target)) + " targets, shortest " +
                      std::to_string(solution->moves.size()) + " moves"};
}

}  // namespace level
