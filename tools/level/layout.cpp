#include "tools/level/layout.h"

#include <algorithm>
#include <utility>

namespace level {

using game::code;
using game::MoveOutcome;
using game::TileCode;

// The state of a search holds only what the move rule can produce: a box
// leaves the rule's floor behind, a push lands a box, a fix turns the box
// and its target into a wall for good. Every other code the rule treats
// as floor, so one ground code a cell is enough.
static_assert(game::kBoxLeavesBehind == code(TileCode::Floor));
static_assert(game::boxLandsAs(MoveOutcome::Push) == code(TileCode::Box));
static_assert(game::boxLandsAs(MoveOutcome::Fix) == code(TileCode::Wall));
// The rule on a box and on an open target, asked once here so that the
// search reads bits.
static_assert(game::aheadOutcome(code(TileCode::Box)) == MoveOutcome::Push);
static_assert(game::aheadOutcome(code(TileCode::Target)) == MoveOutcome::Blocked);
static_assert(game::boxOutcome(code(TileCode::Box)) == MoveOutcome::Blocked);
static_assert(game::boxOutcome(code(TileCode::Target)) == MoveOutcome::Fix);

Layout::Layout(const game::Board& board) {
    for (int cell = 0; cell < kCells; ++cell) {
        const auto at = static_cast<size_t>(cell);
        const int16_t tile = board.cells()[at];
        ground[at] = tile;
        if (tile == code(TileCode::Box)) {
            ground[at] = game::kBoxLeavesBehind;
            startBoxes.add(cell);
        }
        if (tile == code(TileCode::Target)) {
            ground[at] = game::boxLandsAs(MoveOutcome::Fix);
            targets.add(cell);
            targetCells.push_back(cell);
        }
        aheadGround[at] = game::aheadOutcome(ground[at]);
        if (aheadGround[at] == MoveOutcome::Step) stepGround.add(cell);
        beyondGround[at] = game::boxOutcome(ground[at]);
    }
    // The start is not examined by the game: the player stands there
    // whatever it holds, and leaves it for ground it may step on.
    const int start = game::Board::indexOf(game::kStart);
    std::vector<int> queue{start};
    playerArea.add(start);
    for (size_t i = 0; i < queue.size(); ++i) {
        for (int d = 0; d < kDirectionCount; ++d) {
            const int next = neighbour(queue[i], d);
            if (next == kNoCell || playerArea.has(next) || aheadGround[static_cast<size_t>(next)] != MoveOutcome::Step)
                continue;
            playerArea.add(next);
            queue.push_back(next);
        }
    }
    const SideSets joined = sidesJoined();
    const std::array<uint8_t, kCells> beside = sidesBeside(joined);
    for (int target : targetCells) pushesTo.push_back(pushDistances(target, joined, beside));
    for (int cell = 0; cell < kCells; ++cell) {
        bool reaches = false;
        for (const auto& to : pushesTo) reaches = reaches || to[static_cast<size_t>(cell)] < kFar;
        dead[static_cast<size_t>(cell)] = !reaches;
    }
}

MoveOutcome Layout::boxOnto(const Cells& boxes, const Cells& openTargets, int cell) const {
    if (boxes.has(cell)) return MoveOutcome::Blocked;
    if (openTargets.has(cell)) return MoveOutcome::Fix;
    return beyondGround[static_cast<size_t>(cell)];
}

// Only where a box can stand and be pushed: elsewhere no distance is
// asked for. One walk for each part of the sides, and most cells have a
// single part.
Layout::SideSets Layout::sidesJoined() const {
    SideSets joined{};
    for (int cell = 0; cell < kCells; ++cell) {
        if (!playerArea.has(cell) || beyondGround[static_cast<size_t>(cell)] != MoveOutcome::Push) continue;
        auto& sides = joined[static_cast<size_t>(cell)];
        Cells around = playerArea;
        around.remove(cell);
        for (int d = 0; d < kDirectionCount; ++d) {
            const int side = neighbour(cell, d);
            if (side == kNoCell || !playerArea.has(side) || sides[static_cast<size_t>(d)] != 0) continue;
            Cells seed;
            seed.add(side);
            const Cells reach = floodFrom(seed, around);
            uint8_t part = 0;
            for (int e = 0; e < kDirectionCount; ++e) {
                const int other = neighbour(cell, e);
                if (other != kNoCell && reach.has(other)) part |= static_cast<uint8_t>(1U << e);
            }
            for (int e = 0; e < kDirectionCount; ++e)
                if ((part >> e) & 1) sides[static_cast<size_t>(e)] = part;
        }
    }
    return joined;
}

std::array<uint8_t, kCells> Layout::sidesBeside(const SideSets& joined) const {
    std::array<uint8_t, kCells> beside{};
    const int start = game::Board::indexOf(game::kStart);
    for (int cell = 0; cell < kCells; ++cell) {
        uint8_t& sides = beside[static_cast<size_t>(cell)];
        for (int d = 0; d < kDirectionCount; ++d) {
            // Pushed here from the neighbour in direction d, the player
            // standing beyond that.
            const int from = neighbour(cell, d);
            if (from == kNoCell || !playerArea.has(from) ||
                beyondGround[static_cast<size_t>(from)] != MoveOutcome::Push)
                continue;
            const int behind = neighbour(from, d);
            if (behind != kNoCell && playerArea.has(behind))
                sides |= joined[static_cast<size_t>(cell)][static_cast<size_t>(d)];
        }
        if (!startBoxes.has(cell)) continue;
        if (cell == start) {
            sides = (1U << kDirectionCount) - 1;
            continue;
        }
        Cells seed, around = playerArea;
        seed.add(start);
        around.remove(cell);
        const Cells reach = floodFrom(seed, around);
        for (int d = 0; d < kDirectionCount; ++d) {
            const int side = neighbour(cell, d);
            if (side != kNoCell && reach.has(side)) sides |= static_cast<uint8_t>(1U << d);
        }
    }
    return beside;
}

// Worked backwards from the target over a lone box's states: its cell and
// the side the player is on, the sides it can walk between counted as one.
// A box on `from` with the player beside it in direction d is pushed the
// other way onto `to`, and the player then stands on `from`, on the side d
// of `to`. The player walks only where it can ever stand (the start too,
// which can only make a distance shorter than it is, never longer).
std::array<int, kCells> Layout::pushDistances(int target, const SideSets& joined,
                                              const std::array<uint8_t, kCells>& beside) const {
    std::array<std::array<int, kDirectionCount>, kCells> dist{};
    for (auto& sides : dist) sides.fill(kFar);
    dist[static_cast<size_t>(target)].fill(0);
    // Each state enters the queue once: a cell and a side.
    std::vector<std::pair<int, int>> queue;
    queue.reserve(static_cast<size_t>(kCells) * kDirectionCount);
    for (int d = 0; d < kDirectionCount; ++d) queue.emplace_back(target, d);
    for (size_t at = 0; at < queue.size(); ++at) {
        const auto [to, d] = queue[at];
        const int from = neighbour(to, d);
        if (from == kNoCell || !playerArea.has(from) || beyondGround[static_cast<size_t>(from)] != MoveOutcome::Push)
            continue;
        const int behind = neighbour(from, d);
        if (behind == kNoCell || !playerArea.has(behind)) continue;
        const int pushes = dist[static_cast<size_t>(to)][static_cast<size_t>(d)] + 1;
        const uint8_t sides = joined[static_cast<size_t>(from)][static_cast<size_t>(d)];
        for (int e = 0; e < kDirectionCount; ++e) {
            int& known = dist[static_cast<size_t>(from)][static_cast<size_t>(e)];
            if (!((sides >> e) & 1) || known != kFar) continue;
            known = pushes;
            queue.emplace_back(from, e);
        }
    }
    std::array<int, kCells> fewest{};
    for (int cell = 0; cell < kCells; ++cell) {
        const auto at = static_cast<size_t>(cell);
        int& best = fewest[at];
        best = cell == target ? 0 : kFar;
        for (int d = 0; d < kDirectionCount; ++d)
            if ((beside[at] >> d) & 1) best = std::min(best, dist[at][static_cast<size_t>(d)]);
    }
    return fewest;
}

}  // namespace level
