#pragma once
// The verdict on one level file: readable as the game reads it, a start the
// player may stand on, walls that keep every move on the board, solvable.

#include <filesystem>
#include <string>
#include <string_view>

namespace level {

struct CheckResult {
    bool ok = false;
    std::string verdict;  // "ok, B boxes, T targets, shortest M moves" or the fault
};

CheckResult checkLevel(const std::filesystem::path& dir, std::string_view name);

}  // namespace level
