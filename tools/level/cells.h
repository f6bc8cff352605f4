#pragma once
// The board's cells as numbers (Board::indexOf) and sets of them as bits:
// the solver's states are a few of these sets, compared and hashed whole.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "game/board.h"
#include "tools/level/moves.h"

namespace level {

inline constexpr int kCells = game::Board::kCells;
inline constexpr int kNoCell = -1;

// One bit per board cell.
struct Cells {
    std::array<uint64_t, 3> words{};
    static_assert(kCells <= 3 * 64);

    bool has(int cell) const { return (words[static_cast<size_t>(cell >> 6)] >> (cell & 63)) & 1; }
    void add(int cell) { words[static_cast<size_t>(cell >> 6)] |= uint64_t{1} << (cell & 63); }
    void remove(int cell) { words[static_cast<size_t>(cell >> 6)] &= ~(uint64_t{1} << (cell & 63)); }
    bool empty() const { return (words[0] | words[1] | words[2]) == 0; }
    int count() const { return std::popcount(words[0]) + std::popcount(words[1]) + std::popcount(words[2]); }
    bool operator==(const Cells& o) const {
        return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2];
    }
    int first() const {
        for (size_t w = 0; w < words.size(); ++w)
            if (words[w]) return static_cast<int>(w * 64) + std::countr_zero(words[w]);
        return -1;
    }
    template <typename F>
    void forEach(F f) const {
        for (int w = 0; w < 3; ++w)
            for (uint64_t bits = words[static_cast<size_t>(w)]; bits; bits &= bits - 1)
                f(w * 64 + std::countr_zero(bits));
    }
};

// The cells one step from any of `c`, in any direction, before walls: the
// step left never lands in the last column nor the step right in the first
// (one row's end is the next row's start in the numbering).
struct CellSteps {
    Cells notFirstColumn, notLastColumn;
    constexpr CellSteps() {
        for (int cell = 0; cell < kCells; ++cell) {
            const int column = cell % game::Board::kColumns;
            if (column != 0) notFirstColumn.words[static_cast<size_t>(cell >> 6)] |= uint64_t{1} << (cell & 63);
            if (column != game::Board::kColumns - 1)
                notLastColumn.words[static_cast<size_t>(cell >> 6)] |= uint64_t{1} << (cell & 63);
        }
    }
    static constexpr Cells up(const Cells& c, int k) {  // cell i to i + k
        return {{c.words[0] << k, (c.words[1] << k) | (c.words[0] >> (64 - k)),
                 (c.words[2] << k) | (c.words[1] >> (64 - k))}};
    }
    static constexpr Cells down(const Cells& c, int k) {  // cell i to i - k
        return {{(c.words[0] >> k) | (c.words[1] << (64 - k)), (c.words[1] >> k) | (c.words[2] << (64 - k)),
                 c.words[2] >> k}};
    }
    constexpr Cells around(const Cells& c) const {
        const Cells right = up(c, 1), left = down(c, 1), below = up(c, game::Board::kColumns),
                    above = down(c, game::Board::kColumns);
        Cells out;
        for (size_t w = 0; w < 3; ++w)
            out.words[w] = (right.words[w] & notFirstColumn.words[w]) | (left.words[w] & notLastColumn.words[w]) |
                           below.words[w] | above.words[w];
        return out;
    }
};
inline constexpr CellSteps kCellSteps;

// Every cell connected to `seed` through cells of `open` (the seed itself
// whether open or not).
inline Cells floodFrom(const Cells& seed, const Cells& open) {
    Cells region = seed;
    for (;;) {
        const Cells grown = kCellSteps.around(region);
        Cells next;
        for (size_t w = 0; w < 3; ++w) next.words[w] = region.words[w] | (grown.words[w] & open.words[w]);
        if (next == region) return region;
        region = next;
    }
}

// A direction's place in kDirections is its value, and opposite directions
// are neighbours there (Left Right, Up Down), so d ^ 1 turns one round.
constexpr bool directionsPaired() {
    for (size_t d = 0; d < std::size(kDirections); ++d) {
        if (static_cast<size_t>(kDirections[d]) != d) return false;
        const game::Step a = stepOf(kDirections[d]), b = stepOf(kDirections[d ^ 1]);
        if (a.dx != -b.dx || a.dy != -b.dy) return false;
    }
    return true;
}
static_assert(directionsPaired());
inline constexpr int kDirectionCount = 4;
constexpr int opposite(int d) { return d ^ 1; }

// kNeighbours[cell][d]: the cell one step in direction d, kNoCell past the
// board. Worked out at compile time: the search asks for it in every loop.
using NeighbourTable = std::array<std::array<int16_t, kDirectionCount>, kCells>;
constexpr NeighbourTable neighbourTable() {
    NeighbourTable table{};
    for (int cell = 0; cell < kCells; ++cell) {
        for (size_t d = 0; d < kDirectionCount; ++d) {
            const game::Cell next =
                game::Cell{cell % game::Board::kColumns, cell / game::Board::kColumns} + stepOf(kDirections[d]);
            table[static_cast<size_t>(cell)][d] =
                static_cast<int16_t>(game::Board::contains(next) ? game::Board::indexOf(next) : kNoCell);
        }
    }
    return table;
}
inline constexpr NeighbourTable kNeighbours = neighbourTable();

inline int neighbour(int cell, int d) { return kNeighbours[static_cast<size_t>(cell)][static_cast<size_t>(d)]; }

}  // namespace level
