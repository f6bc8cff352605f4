/*
 * Runs a search to its end or within a budget, and tells whether play on a board could ever test a
 * cell past its edge. The two solving functions each own a search for the length of one call,
 * drive it slice by slice and copy the solution out before it is destroyed. The edge test is
 * separate from the search: a cheap flood over cells that are not Wall dismisses most-enclosed
 * boards, and only when it meets the edge are the real play states enumerated. That enumeration
 * prunes no lost positions, because a player can still walk and push in them.
 */
#include "tools/level/solver.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "tools/level/cells.h"
#include "tools/level/layout.h"

namespace level {

std::optional<Solution> solve(const game::Board& board, SolveStats* stats) {
    Search search(board, SearchLimits{SIZE_MAX});
    while (!search.finished()) search.run(Slice{});
    if (stats) *stats = {search.workDone(), search.peakMemory()};
    // The loop ends only on finished(), so null here means the verdict is Unsolvable. The solution
    // belongs to the search and is copied before the search goes.
    if (const Solution* s = search.shortest()) return *s;
    return std::nullopt;
}

BudgetedSolve solveWithin(const game::Board& board, std::optional<std::chrono::duration<double>> budget,
                          SearchLimits limits) {
    using Clock = std::chrono::steady_clock;
    Search search(board, limits);
    Slice slice;
    // Without a budget the deadline stays at time_point::max() and the clock never ends the loop.
    // With a budget of zero no slice runs, and the verdict is whatever the constructor settled.
    if (budget) slice.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(*budget);
    while (!search.finished() && !search.outOfMemory() && Clock::now() < slice.deadline) search.run(slice);
    BudgetedSolve result{search.verdict(), std::nullopt, search.outOfMemory()};
    // A Solvable verdict can come with no solution here: the first stage had decided, but the
    // budget or memory ended the second.
    if (const Solution* s = search.shortest()) result.shortest = *s;
    return result;
}

std::string undecidedText(const BudgetedSolve& result, std::optional<std::chrono::duration<double>> budget) {
    if (result.outOfMemory) return "undecided, memory limit reached";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", budget ? budget->count() : 0.0);
    return std::string("undecided after ") + seconds + " s";
}

namespace {

using game::Board;
using game::code;
using game::MoveOutcome;
using game::TileCode;

// Cells the player or a box could ever occupy, over-estimated: everything
// connected to the start through cells that are not Wall.
bool reachesPastBoardQuick(const Board& board) {
    // Boxes and targets count as open ground, so false is final while true only means the exact
    // test must decide. A box at the edge is covered too, since the flood enters its cell and
    // finds the neighbour missing.
    std::array<bool, kCells> seen{};
    const int start = Board::indexOf(game::kStart);
    std::vector<int> queue{start};
    seen[static_cast<size_t>(start)] = true;
    for (size_t at = 0; at < queue.size(); ++at) {
        for (int d = 0; d < kDirectionCount; ++d) {
            const int next = neighbour(queue[at], d);
            if (next == kNoCell) return true;
            if (seen[static_cast<size_t>(next)] || board.cells()[static_cast<size_t>(next)] == code(TileCode::Wall))
                continue;
            seen[static_cast<size_t>(next)] = true;
            queue.push_back(next);
        }
    }
    return false;
}

struct PlayState {
    Cells boxes;
    Cells openTargets;
    int player = 0;
    bool operator==(const PlayState&) const = default;
};

struct PlayStateHash {
    size_t operator()(const PlayState& s) const {
        uint64_t h = static_cast<uint64_t>(s.player);
        for (uint64_t w : s.boxes.words) h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        for (uint64_t w : s.openTargets.words) h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// Every state play can reach, each with every arrow key tried: each
// reachable cell of the player, and every push from there, lost or not.
bool reachesPastBoardExact(const Board& board) {
    const Layout layout(board);
    const PlayState start{layout.startBoxes, layout.targets, Board::indexOf(game::kStart)};
    // Boxes and open targets change in play and are asked first; the fixed ground answers for the
    // rest, including cells a box has left and targets already filled.
    auto ahead = [&layout](const PlayState& s, int cell) {
        if (s.boxes.has(cell)) return MoveOutcome::Push;
        if (s.openTargets.has(cell)) return MoveOutcome::Blocked;
        return layout.aheadGround[static_cast<size_t>(cell)];
    };
    // The rule's first test reads the cell ahead; only a box there has it
    // read the cell beyond.
    auto testsPastBoard = [&](const PlayState& s, int cell) {
        for (int d = 0; d < kDirectionCount; ++d) {
            const int next = neighbour(cell, d);
            if (next == kNoCell) return true;
            if (ahead(s, next) == MoveOutcome::Push && neighbour(next, d) == kNoCell) return true;
        }
        return false;
    };
    // Without boxes the level ends after the first key: one move, no walk.
    if (start.boxes.empty()) return testsPastBoard(start, start.player);
    std::unordered_set<PlayState, PlayStateHash> seen{start};
    std::vector<PlayState> queue{start};
    for (size_t at = 0; at < queue.size(); ++at) {
        // Copied, since push_back below may reallocate the queue.
        const PlayState s = queue[at];
        if (s.boxes.empty()) continue;  // the last fix ended the level
        std::array<bool, kCells> reached{};
        std::vector<int> walk{s.player};
        reached[static_cast<size_t>(s.player)] = true;
        for (size_t i = 0; i < walk.size(); ++i) {
            const int cell = walk[i];
            // This must come before the loop below: once it is false, every neighbour exists, and
            // so does the cell beyond each adjacent box, so both can be used as indexes.
            if (testsPastBoard(s, cell)) return true;
            for (int d = 0; d < kDirectionCount; ++d) {
                const int next = neighbour(cell, d);
                const MoveOutcome first = ahead(s, next);
                if (first == MoveOutcome::Step && !reached[static_cast<size_t>(next)]) {
                    reached[static_cast<size_t>(next)] = true;
                    walk.push_back(next);
                }
                if (first != MoveOutcome::Push) continue;
                const int beyond = neighbour(next, d);
                const MoveOutcome second = layout.boxOnto(s.boxes, s.openTargets, beyond);
                if (second == MoveOutcome::Blocked) continue;
                // With the player in column 3 pushing right, the box leaves column 4 for column 5
                // and the player ends in column 4. On a Fix the box and its target both drop out
                // of the state.
                PlayState after = s;
                after.boxes.remove(next);
                after.player = next;
                if (second == MoveOutcome::Fix)
                    after.openTargets.remove(beyond);
                else
                    after.boxes.add(beyond);
                if (seen.insert(after).second) queue.push_back(after);
            }
        }
    }
    return false;
}

}  // namespace

bool reachesPastBoard(const Board& board) { return reachesPastBoardQuick(board) && reachesPastBoardExact(board); }

}  // namespace level
