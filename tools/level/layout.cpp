#include "tools/level/layout.h"

#include <algorithm>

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
    for (int target : targetCells) pushesTo.push_back(pushDistances(target));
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

std::array<int, kCells> Layout::pushDistances(int target) const {
    std::array<int, kCells> dist{};
    dist.fill(kFar);
    dist[static_cast<size_t>(target)] = 0;
    std::vector<int> queue{target};
    for (size_t at = 0; at < queue.size(); ++at) {
        const int to = queue[at];
        for (int d = 0; d < kDirectionCount; ++d) {
            // A push in direction d brought the box from `from` to `to`, the
            // player standing behind it. The box stood where a push leaves a
            // box and the player walks in after it; the player stood where it
            // can ever stand.
            const int from = neighbour(to, opposite(d));
            if (from == kNoCell || dist[static_cast<size_t>(from)] != kFar || !playerArea.has(from) ||
                beyondGround[static_cast<size_t>(from)] != MoveOutcome::Push)
                continue;
            const int behind = neighbour(from, opposite(d));
            if (behind == kNoCell || !playerArea.has(behind)) continue;
            dist[static_cast<size_t>(from)] = dist[static_cast<size_t>(to)] + 1;
            queue.push_back(from);
        }
    }
    return dist;
}

}  // namespace level
