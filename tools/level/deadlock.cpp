#include "tools/level/deadlock.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace level {

// A least-cost assignment of boxes (rows) to distinct open targets
// (columns, at least as many) by shortest augmenting paths with
// potentials, O(rows^2 columns). Costs of kFar stand for "impossible"; the
// sum tells whether one was needed.
int MatchingBound::assign(int rows, int columns) {
    constexpr long long kInf = 1LL << 50;
    const auto n = static_cast<size_t>(rows), m = static_cast<size_t>(columns);
    u_.assign(n + 1, 0);
    v_.assign(m + 1, 0);
    rowOf_.assign(m + 1, 0);
    way_.assign(m + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        rowOf_[0] = i;
        size_t col = 0;
        minTo_.assign(m + 1, kInf);
        used_.assign(m + 1, false);
        do {
            used_[col] = true;
            const size_t row = rowOf_[col];
            long long delta = kInf;
            size_t next = 0;
            for (size_t j = 1; j <= m; ++j) {
                if (used_[j]) continue;
                const long long reduced = cost_[(row - 1) * m + (j - 1)] - u_[row] - v_[j];
                if (reduced < minTo_[j]) {
                    minTo_[j] = reduced;
                    way_[j] = col;
                }
                if (minTo_[j] < delta) {
                    delta = minTo_[j];
                    next = j;
                }
            }
            for (size_t j = 0; j <= m; ++j) {
                if (used_[j]) {
                    u_[rowOf_[j]] += delta;
                    v_[j] -= delta;
                } else {
                    minTo_[j] -= delta;
                }
            }
            col = next;
        } while (rowOf_[col] != 0);
        do {
            const size_t prev = way_[col];
            rowOf_[col] = rowOf_[prev];
            col = prev;
        } while (col != 0);
    }
    long long total = 0;
    for (size_t j = 1; j <= m; ++j)
        if (rowOf_[j] != 0) total += cost_[(rowOf_[j] - 1) * m + (j - 1)];
    return static_cast<int>(std::min<long long>(total, kFar));
}

int MatchingBound::operator()(const Layout& layout, const Cells& boxes, const Cells& openTargets) {
    std::vector<size_t>& open = open_;
    std::vector<int>& cost = cost_;
    open.clear();
    for (size_t i = 0; i < layout.targetCells.size(); ++i)
        if (openTargets.has(layout.targetCells[i])) open.push_back(i);
    cost.clear();
    int rows = 0;
    bool stuck = false;
    // The sum of each box's nearest target is a bound too, and when every
    // box has a nearest target of its own it is already the matching's.
    int nearestSum = 0;
    Cells nearestUsed;
    bool distinct = true;
    boxes.forEach([&](int box) {
        ++rows;
        int best = kFar, bestTarget = 0;
        for (size_t i : open) {
            const int d = layout.pushesTo[i][static_cast<size_t>(box)];
            cost.push_back(d);
            if (d < best) {
                best = d;
                bestTarget = layout.targetCells[i];
            }
        }
        if (best >= kFar) stuck = true;
        if (nearestUsed.has(bestTarget)) distinct = false;
        nearestUsed.add(bestTarget);
        nearestSum += best;
    });
    if (stuck || rows > static_cast<int>(open.size())) return kFar;
    if (distinct || rows == 0) return nearestSum;
    if (!exact_ && open.size() <= 64) return matchable(rows, static_cast<int>(open.size())) ? nearestSum : kFar;
    const int total = assign(rows, static_cast<int>(open.size()));
    return total >= kFar ? kFar : total;
}

// Whether every box can have a target of its own at all, by augmenting
// paths over the targets as the bits of a word.
bool MatchingBound::matchable(int rows, int columns) {
    const auto n = static_cast<size_t>(rows), m = static_cast<size_t>(columns);
    reachable_.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < m; ++j)
            if (cost_[i * m + j] < kFar) reachable_[i] |= uint64_t{1} << j;
    boxOfTarget_.assign(m, -1);
    for (size_t i = 0; i < n; ++i) {
        uint64_t tried = 0;
        if (!augment(static_cast<int>(i), tried)) return false;
    }
    return true;
}

bool MatchingBound::augment(int box, uint64_t& tried) {
    for (uint64_t free = reachable_[static_cast<size_t>(box)] & ~tried; free; free &= free - 1) {
        const int target = std::countr_zero(free);
        tried |= uint64_t{1} << target;
        int& holder = boxOfTarget_[static_cast<size_t>(target)];
        if (holder < 0 || augment(holder, tried)) {
            holder = box;
            return true;
        }
    }
    return false;
}

namespace {

struct FreezeTest {
    const Layout& layout;
    const Cells& boxes;
    const Cells& openTargets;
    Cells assumedFixed;  // boxes taken as walls while their neighbours are judged
    // Boxes judged, at most: a large block of boxes could otherwise be judged
    // along every path through it. Past the limit a box counts as free to
    // move, which can only miss a frozen box, never invent one.
    int judgementsLeft = 64;

    bool boxBarredFrom(int cell) {
        if (cell == kNoCell) return true;
        if (boxes.has(cell)) return barred(cell);
        if (openTargets.has(cell)) return false;
        return layout.beyondGround[static_cast<size_t>(cell)] != game::MoveOutcome::Push ||
               layout.dead[static_cast<size_t>(cell)];
    }
    bool playerBarredFrom(int cell) {
        if (cell == kNoCell || !layout.playerArea.has(cell)) return true;
        return boxes.has(cell) && barred(cell);
    }
    bool axisBarred(int cell, int d) {
        const int ahead = neighbour(cell, d), behind = neighbour(cell, opposite(d));
        // A push toward d needs the player behind and room ahead; the push
        // the other way, the reverse.
        return (playerBarredFrom(behind) || boxBarredFrom(ahead)) && (playerBarredFrom(ahead) || boxBarredFrom(behind));
    }
    // A box already being judged counts as a wall: if the boxes of a group
    // each hold the others, none of them can be the first to move.
    bool barred(int cell) {
        if (assumedFixed.has(cell)) return true;
        if (judgementsLeft-- <= 0) return false;
        assumedFixed.add(cell);
        const bool result = axisBarred(cell, 0) && axisBarred(cell, 2);
        assumedFixed.remove(cell);
        return result;
    }
};

}  // namespace

bool frozen(const Layout& layout, const Cells& boxes, const Cells& openTargets, int cell) {
    FreezeTest test{layout, boxes, openTargets, {}};
    return test.barred(cell);
}

}  // namespace level
