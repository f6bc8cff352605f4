#include "tools/level/corral.h"

namespace level {
namespace {

struct Area {
    const Layout& layout;
    const Cells& boxes;
    const Cells& openTargets;
    const Cells& region;
    Cells closed;    // free cells the player cannot walk to now
    Cells barrier;   // the boxes beside them
    int pushes = 0;  // pushes of those boxes the player can make now

    // Whether every push of a barrier box that could ever be made before
    // one of them moves goes into the closed part or onto an open target,
    // and can be made now. Until a barrier box moves, nothing enters the
    // closed part: its edge is walls, targets and those boxes. So such a
    // push, made first, leaves every other box's pushes before it as they
    // were (the cell it fills was out of their reach, the cell it frees
    // only widens the player's way) and leads to the same state.
    bool pushesOnlyInward() {
        bool inward = true;
        barrier.forEach([&](int box) {
            for (int d = 0; d < kDirectionCount && inward; ++d) {
                const int stand = neighbour(box, opposite(d)), ahead = neighbour(box, d);
                if (neverStands(stand) || neverTakes(ahead)) continue;
                const bool now = region.has(stand) && !boxes.has(ahead);
                inward = now && (closed.has(ahead) || openTargets.has(ahead));
                pushes += now;
            }
        });
        return inward;
    }
    // No player stands here before a barrier box moves.
    bool neverStands(int cell) const {
        return cell == kNoCell || !layout.playerArea.has(cell) || barrier.has(cell) || closed.has(cell);
    }
    // No box pushed here ever counts: past the board, a wall for good, a
    // barrier box that stays, or ground from which no target is reached.
    bool neverTakes(int cell) const {
        if (cell == kNoCell || barrier.has(cell)) return true;
        if (openTargets.has(cell)) return false;
        return layout.beyondGround[static_cast<size_t>(cell)] != game::MoveOutcome::Push ||
               layout.dead[static_cast<size_t>(cell)];
    }
};

}  // namespace

std::optional<Cells> boxesToPushFirst(const Layout& layout, const Cells& boxes, const Cells& openTargets,
                                      const Cells& region) {
    Cells free;
    for (size_t w = 0; w < 3; ++w) free.words[w] = layout.stepGround.words[w] & ~boxes.words[w];
    Cells unreached;
    for (size_t w = 0; w < 3; ++w) unreached.words[w] = free.words[w] & ~region.words[w];
    std::optional<Cells> best;
    int fewest = 0;
    while (!unreached.empty()) {
        Cells seed;
        seed.add(unreached.first());
        Area area{layout, boxes, openTargets, region, floodFrom(seed, free), {}};
        const Cells around = kCellSteps.around(area.closed);
        for (size_t w = 0; w < 3; ++w) {
            unreached.words[w] &= ~area.closed.words[w];
            area.barrier.words[w] = around.words[w] & boxes.words[w];
        }
        if (area.barrier.empty() || !area.pushesOnlyInward()) continue;
        if (!best || area.pushes < fewest) {
            best = area.barrier;
            fewest = area.pushes;
        }
    }
    return best;
}

}  // namespace level
