#pragma once
// Tests that prove a state lost: every loose box must still reach a target
// of its own, and a box that can never move again never will.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/level/cells.h"
#include "tools/level/layout.h"

namespace level {

// The fewest pushes that could still place every box, each on a target of
// its own (a least-cost matching of boxes to open targets over the lone-box
// push distances); kFar when no such matching exists. Keeps its scratch
// tables from one call to the next.
//
// Not exact, it only tests that a matching exists and gives the sum of
// each box's nearest target, a weaker bound found in a fraction of the
// time: enough where the bound only orders the search.
class MatchingBound {
public:
    explicit MatchingBound(bool exact = true) : exact_(exact) {}
    int operator()(const Layout& layout, const Cells& boxes, const Cells& openTargets);
    void setExact(bool exact) { exact_ = exact; }

private:
    int assign(int rows, int columns);
    bool matchable(int rows, int columns);
    bool augment(int box, uint64_t& tried);

    bool exact_;
    std::vector<uint64_t> reachable_;
    std::vector<int> boxOfTarget_;

    std::vector<int> cost_;
    std::vector<size_t> open_;
    std::vector<long long> u_, v_, minTo_;
    std::vector<size_t> rowOf_, way_;
    std::vector<bool> used_;
};

// The box on `cell` can never be pushed usefully again: along each axis
// both pushes are barred for good, by walls, by cells the player never
// reaches, by dead cells, or by boxes barred the same way. A box that
// never moves never reaches a target, so the state is lost.
bool frozen(const Layout& layout, const Cells& boxes, const Cells& openTargets, int cell);

}  // namespace level
