#pragma once
// Pushes that can wait: when the player's side of the board is closed off
// from a part it cannot walk into, by boxes that can only ever be pushed
// into that part or onto targets, and each such push can be made now, then
// one of those boxes is pushed first in some solution if there is one. The
// search may then try those boxes' pushes alone.

#include <optional>

#include "tools/level/cells.h"
#include "tools/level/layout.h"

namespace level {

// The boxes of the closed-off part with the fewest pushes open now, if the
// player in `region` faces one as described. An empty set (or a set none
// of whose pushes can be made) means the state is lost: these boxes must
// all move some day, since a box leaves play only on a target, and none
// ever can.
std::optional<Cells> boxesToPushFirst(const Layout& layout, const Cells& boxes, const Cells& openTargets,
                                      const Cells& region);

}  // namespace level
