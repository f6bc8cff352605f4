#pragma once
// The verdict on one level file: readable as the game reads it, a start the
// player may stand on, walls that keep every move on the board, solvable.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "game/board.h"

namespace level {

struct CheckResult {
    bool ok = false;
    std::string verdict;  // "ok, B boxes, T targets, shortest M moves" or the fault
};

// What keeps a board from being played safely, found without the search for
// a solution: the start the player cannot stand on, or walls that let a move
// reach past the board. Nothing when neither holds.
enum class PlayFault { StartNotWalkable, NotEnclosed };
std::optional<PlayFault> playFault(const game::Board& board);
std::string_view playFaultText(PlayFault fault);

// With a budget the search for a solution stops when it runs out: a level
// proven solvable by then is ok, its shortest solution still open; one not
// decided is "undecided after N s".
CheckResult checkLevel(const std::filesystem::path& dir, std::string_view name,
                       std::optional<std::chrono::duration<double>> budget = std::nullopt);

}  // namespace level
