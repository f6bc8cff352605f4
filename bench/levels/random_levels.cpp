#include "bench/levels/random_levels.h"

#include <algorithm>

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

std::vector<game::Board> randomLevels(int count, uint64_t seed) {
    std::vector<game::Board> levels;
    levels.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) levels.push_back(randomLevel(seed + static_cast<uint64_t>(i)));
    return levels;
}

}  // namespace benchlevels
