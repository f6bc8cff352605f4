#include "bench/levels/random_levels.h"

#include <algorithm>
#include <cstddef>

namespace benchlevels {
namespace {

using game::code;
using game::TileCode;

// SplitMix64: small, and the same bits everywhere.
struct Draw {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1; the bias of a 64-bit modulo is far below what matters here.
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
};

constexpr int kFirstColumn = 2, kLastColumn = 13;  // the interior, inside the ring
constexpr int kFirstRow = 2, kLastRow = 7;
constexpr int kWallPercent = 12;
constexpr int kFewestBoxes = 3, kMostBoxes = 8;

}  // namespace

game::Board randomLevel(uint64_t seed) {
    Draw draw{seed};
    game::LevelCodes codes{};
    std::vector<int> free;
    for (int k = 0; k < game::kLevelCells; ++k) {
        const game::Cell c = game::levelCell(k);
        const bool inside =
            c.column >= kFirstColumn && c.column <= kLastColumn && c.row >= kFirstRow && c.row <= kLastRow;
        codes[static_cast<size_t>(k)] = code(TileCode::Wall);
        if (!inside) continue;
        // Every inner cell gets its draw, the start too, so that one change
        // of the rules for the start leaves the other cells as they were.
        const bool wall = draw.below(100) < kWallPercent;
        if (wall && !(c == game::kStart)) continue;
        codes[static_cast<size_t>(k)] = code(TileCode::Floor);
        if (!(c == game::kStart)) free.push_back(k);
    }
    const int boxes = kFewestBoxes + draw.below(kMostBoxes - kFewestBoxes + 1);
    // A partial shuffle: the first 2 * boxes free cells, boxes then targets.
    for (int i = 0; i < 2 * boxes && i < static_cast<int>(free.size()); ++i) {
        const int j = i + draw.below(static_cast<int>(free.size()) - i);
        std::swap(free[static_cast<size_t>(i)], free[static_cast<size_t>(j)]);
        codes[static_cast<size_t>(free[static_cast<size_t>(i)])] = code(i < boxes ? TileCode::Box : TileCode::Target);
    }
    return game::boardOf(codes);
}

namespace {

// The cells from which a lone box reaches a target: pushes walked back from
// every target, the box and the player behind it on floor only.
std::vector<bool> cellsReachingATarget(const game::LevelCodes& codes) {
    auto at = [&codes](int column, int row) {
        if (column < 1 || column > game::kLevelColumns || row < 1 || row > game::kLevelRows)
            return code(TileCode::Wall);
        return codes[static_cast<size_t>((row - 1) * game::kLevelColumns + column - 1)];
    };
    std::vector<bool> reaches(game::kLevelCells, false);
    std::vector<int> queue;
    for (int k = 0; k < game::kLevelCells; ++k)
        if (codes[static_cast<size_t>(k)] == code(TileCode::Target)) queue.push_back(k);
    constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (size_t i = 0; i < queue.size(); ++i) {
        const game::Cell to = game::levelCell(queue[i]);
        for (const auto& s : kSteps) {
            const int column = to.column - s[0], row = to.row - s[1];  // the box came from here
            if (at(column, row) != code(TileCode::Floor) || at(column - s[0], row - s[1]) != code(TileCode::Floor))
                continue;
            const int k = (row - 1) * game::kLevelColumns + column - 1;
            if (reaches[static_cast<size_t>(k)]) continue;
            reaches[static_cast<size_t>(k)] = true;
            queue.push_back(k);
        }
    }
    return reaches;
}

}  // namespace

game::Board randomLevelLiveBoxes(uint64_t seed) {
    // The walls as randomLevel draws them, then targets, then boxes.
    game::LevelCodes codes{};
    {
        const game::Board drawn = randomLevel(seed);
        for (int k = 0; k < game::kLevelCells; ++k) {
            const int16_t c = drawn.at(game::levelCell(k));
            codes[static_cast<size_t>(k)] = c == code(TileCode::Wall) ? c : code(TileCode::Floor);
        }
    }
    Draw draw{seed ^ 0x5DEECE66Dull};
    std::vector<int> free;
    for (int k = 0; k < game::kLevelCells; ++k)
        if (codes[static_cast<size_t>(k)] == code(TileCode::Floor) && !(game::levelCell(k) == game::kStart))
            free.push_back(k);
    const int boxes = kFewestBoxes + draw.below(kMostBoxes - kFewestBoxes + 1);
    for (int i = 0; i < boxes && !free.empty(); ++i) {
        const size_t j = static_cast<size_t>(draw.below(static_cast<int>(free.size())));
        codes[static_cast<size_t>(free[j])] = code(TileCode::Target);
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(j));
    }
    const std::vector<bool> reaches = cellsReachingATarget(codes);
    std::vector<int> live;
    for (int k : free)
        if (reaches[static_cast<size_t>(k)]) live.push_back(k);
    for (int i = 0; i < boxes && !live.empty(); ++i) {
        const size_t j = static_cast<size_t>(draw.below(static_cast<int>(live.size())));
        codes[static_cast<size_t>(live[j])] = code(TileCode::Box);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(j));
    }
    return game::boardOf(codes);
}

std::vector<game::Board> randomLevels(int count, uint64_t seed, game::Board (*kind)(uint64_t)) {
    std::vector<game::Board> levels;
    levels.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) levels.push_back(kind(seed + static_cast<uint64_t>(i)));
    return levels;
}

}  // namespace benchlevels
