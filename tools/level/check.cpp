#include "tools/level/check.h"

#include "media/service_error.h"
#include "tools/level/board.h"
#include "tools/level/solver.h"

namespace level {

CheckResult checkLevel(const std::filesystem::path& dir, std::string_view name) {
    Board board;
    try {
        board = readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        return {false, "error " + std::to_string(e.number)};
    }
    const int16_t start = board.at(kStartCol, kStartRow);
    if (start == Wall || start == Box || start == Target) return {false, "start not walkable"};
    if (reachesPastBoard(board)) return {false, "not enclosed"};
    const auto solution = solve(board);
    if (!solution) return {false, "unsolvable"};
    return {true, "ok, " + std::to_string(board.count(Box)) + " boxes, " + std::to_string(board.count(Target)) +
                      " targets, shortest " + std::to_string(solution->moves.size()) + " moves"};
}

}  // namespace level
