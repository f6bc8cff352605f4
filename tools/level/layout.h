#pragma once
// The facts of a level that play never changes, worked out once before a
// search: what each cell is under the boxes, where the player can ever be,
// and how many pushes a lone box needs from each cell to each target.
//
// Two rules make these facts last for the whole level. The player never
// enters a target, filled or not, so the cells it can reach are fixed from
// the start but for the boxes on them. A box that reaches a target stays
// there as a wall, so no box ever crosses a target: filling one takes away
// a destination and changes no path of another box.

#include <array>
#include <cstdint>
#include <vector>

#include "game/board.h"
#include "game/rules.h"
#include "tools/level/cells.h"

namespace level {

inline constexpr int kFar = 1 << 20;  // no way at all; sums of a few stay far below overflow

struct Layout {
    // Each cell's code with the boxes lifted off and every target filled:
    // what it holds once nothing moves there any more.
    std::array<int16_t, kCells> ground{};
    // The move rule's verdict on each ground code: the player moving onto
    // it, and a box pushed onto it.
    std::array<game::MoveOutcome, kCells> aheadGround{};
    std::array<game::MoveOutcome, kCells> beyondGround{};
    Cells startBoxes;
    Cells targets;
    std::vector<int> targetCells;
    // Every cell the player can ever stand on: connected to the start
    // through ground it may step on. A push leaves the player where the box
    // was, so a box that moves at all is pushed from and through these.
    Cells playerArea;
    // The cells whose ground the player steps onto, boxes aside.
    Cells stepGround;
    // pushesTo[i][cell]: the fewest pushes that bring a lone box from cell
    // onto targetCells[i], kFar if none can, the player walking round the
    // box to push it: a box in a dead end's mouth is never pushed out of
    // it, since the player cannot get behind it. Boxes only get in each
    // other's way and walls only grow where targets were, so this is a
    // lower bound in every state of the level, wherever the player stands.
    std::vector<std::array<int, kCells>> pushesTo;
    // No target can be reached from here by any box.
    std::array<bool, kCells> dead{};

    explicit Layout(const game::Board& board);

    // The player walks onto `cell` without pushing, boxes where `boxes` says.
    bool walkable(const Cells& boxes, int cell) const {
        return !boxes.has(cell) && aheadGround[static_cast<size_t>(cell)] == game::MoveOutcome::Step;
    }
    // A box may be pushed onto `cell` in play: Push, Fix, or Blocked.
    game::MoveOutcome boxOnto(const Cells& boxes, const Cells& openTargets, int cell) const;

private:
    // sidesJoined[cell][d]: with a lone box on `cell`, the directions e
    // (as bits) whose neighbour the player can walk to from the neighbour
    // in direction d.
    using SideSets = std::array<std::array<uint8_t, kDirectionCount>, kCells>;
    SideSets sidesJoined() const;
    // The sides (as bits) the player can be on while a box stands on a
    // cell: the side a push onto the cell leaves it on, and for a box that
    // has not moved yet, the sides it can walk to from the start.
    std::array<uint8_t, kCells> sidesBeside(const SideSets& joined) const;
    std::array<int, kCells> pushDistances(int target, const SideSets& joined,
                                          const std::array<uint8_t, kCells>& beside) const;
};

}  // namespace level
