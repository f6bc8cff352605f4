#include "bench/solver_1_0/solver_1_0.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <queue>
#include <unordered_set>
#include <vector>

#include "game/rules.h"
#include "tools/level/moves.h"

namespace solver_1_0 {
namespace {

using level::Direction;
using level::kDirections;
using level::letterOf;
using level::stepOf;

using game::Board;
using game::code;
using game::MoveOutcome;
using game::TileCode;

constexpr int kCells = Board::kCells;

constexpr int kNoCell = -1;
constexpr int kFar = std::numeric_limits<int>::max() / 4;

// One bit per board cell.
struct Cells {
    std::array<uint64_t, 3> words{};
    bool has(int cell) const { return (words[cell >> 6] >> (cell & 63)) & 1; }
    void add(int cell) { words[cell >> 6] |= uint64_t{1} << (cell & 63); }
    void remove(int cell) { words[cell >> 6] &= ~(uint64_t{1} << (cell & 63)); }
    bool empty() const { return (words[0] | words[1] | words[2]) == 0; }
    bool operator==(const Cells&) const = default;
    template <typename F>
    void forEach(F f) const {
        for (int w = 0; w < 3; ++w)
            for (uint64_t bits = words[w]; bits; bits &= bits - 1) f(w * 64 + std::countr_zero(bits));
    }
};

// What changes in play: where the boxes are, which targets are still open
// (a filled one is a Wall now) and where the player stands.
struct State {
    Cells boxes;
    Cells openTargets;
    uint8_t player = 0;
    bool operator==(const State&) const = default;
};

size_t hashOf(const State& s) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.player;
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    };
    for (uint64_t w : s.boxes.words) mix(w);
    for (uint64_t w : s.openTargets.words) mix(w);
    return static_cast<size_t>(h ^ (h >> 33));
}

// A direction's place in kDirections is its value, so either indexes it.
constexpr bool directionsInValueOrder() {
    for (size_t d = 0; d < std::size(kDirections); ++d)
        if (static_cast<size_t>(kDirections[d]) != d) return false;
    return true;
}
static_assert(directionsInValueOrder());

// kNeighbours[cell][d]: the cell one step in direction d, kNoCell past the
// board. Worked out at compile time: the search asks for it in every loop.
using NeighbourTable = std::array<std::array<int16_t, 4>, kCells>;
constexpr NeighbourTable neighbourTable() {
    NeighbourTable table{};
    for (int cell = 0; cell < kCells; ++cell) {
        for (size_t d = 0; d < 4; ++d) {
            const game::Cell next = game::Cell{cell % Board::kColumns, cell / Board::kColumns} + stepOf(kDirections[d]);
            table[static_cast<size_t>(cell)][d] =
                static_cast<int16_t>(Board::contains(next) ? Board::indexOf(next) : kNoCell);
        }
    }
    return table;
}
constexpr NeighbourTable kNeighbours = neighbourTable();

int neighbour(int cell, Direction d) { return kNeighbours[static_cast<size_t>(cell)][static_cast<size_t>(d)]; }

// The compact state below holds only what the move rule can produce: a box
// leaves the rule's floor behind, a push lands a box, a fix turns the box and
// its target into a wall for good. Every other code the rule treats as
// floor, so one ground code a cell is enough.
static_assert(game::kBoxLeavesBehind == code(TileCode::Floor));
static_assert(game::boxLandsAs(MoveOutcome::Push) == code(TileCode::Box));
static_assert(game::boxLandsAs(MoveOutcome::Fix) == code(TileCode::Wall));

// The facts of a level that play never changes.
struct Layout {
    // Each cell's code with the boxes lifted off and every target filled:
    // what it holds once nothing moves there any more.
    std::array<int16_t, kCells> ground{};
    // The move rule's verdict on each ground code: the player moving onto
    // it, and a box pushed onto it.
    std::array<MoveOutcome, kCells> aheadGround{};
    std::array<MoveOutcome, kCells> beyondGround{};
    std::vector<int> targetCells;
    // pushesTo[i][cell]: the fewest pushes that bring a lone box from cell
    // onto targetCells[i], kFar if none can. Walls only grow during play, so
    // this stays a lower bound in every later state.
    std::vector<std::array<int, kCells>> pushesTo;

    explicit Layout(const Board& board) {
        for (int cell = 0; cell < kCells; ++cell) {
            const int16_t tile = board.cells()[static_cast<size_t>(cell)];
            ground[static_cast<size_t>(cell)] = tile;
            if (tile == code(TileCode::Box)) ground[static_cast<size_t>(cell)] = game::kBoxLeavesBehind;
            if (tile == code(TileCode::Target)) {
                ground[static_cast<size_t>(cell)] = game::boxLandsAs(MoveOutcome::Fix);
                targetCells.push_back(cell);
            }
            aheadGround[static_cast<size_t>(cell)] = game::aheadOutcome(ground[static_cast<size_t>(cell)]);
            beyondGround[static_cast<size_t>(cell)] = game::boxOutcome(ground[static_cast<size_t>(cell)]);
        }
        for (int target : targetCells) pushesTo.push_back(pushDistances(target));
    }

    // The move rule's two tests on `cell` in state s: the player moving onto
    // it, and a box pushed onto it. The rule is asked once per code (here for
    // a box and an open target, in the constructor for the ground), so the
    // search reads bits and a table.
    MoveOutcome ahead(const State& s, int cell) const {
        if (s.boxes.has(cell)) return kAheadBox;
        if (s.openTargets.has(cell)) return kAheadTarget;
        return aheadGround[static_cast<size_t>(cell)];
    }
    MoveOutcome beyond(const State& s, int cell) const {
        if (s.boxes.has(cell)) return kBeyondBox;
        if (s.openTargets.has(cell)) return kBeyondTarget;
        return beyondGround[static_cast<size_t>(cell)];
    }
    // The player walks onto `cell` without pushing.
    bool walkable(const State& s, int cell) const { return ahead(s, cell) == MoveOutcome::Step; }
    // Nothing will ever move onto or off `cell`: a wall, or past the board.
    bool solid(const State& s, int cell) const {
        return cell == kNoCell ||
               (!s.boxes.has(cell) && !s.openTargets.has(cell) && ground[static_cast<size_t>(cell)] == kWall);
    }

private:
    std::array<int, kCells> pushDistances(int target) const {
        std::array<int, kCells> dist{};
        dist.fill(kFar);
        dist[target] = 0;
        std::vector<int> queue{target};
        for (size_t at = 0; at < queue.size(); ++at) {
            const int to = queue[at];
            for (Direction d : kDirections) {
                // A push in direction d brought the box from `from` to `to`,
                // the player standing behind it. The box can only have stood
                // where a push leaves a box, the player only where it can
                // step: never on a target, open or filled.
                const Direction back = opposite(d);
                const int from = neighbour(to, back);
                if (from == kNoCell || dist[from] != kFar || !boxCanRest(from)) continue;
                const int behind = neighbour(from, back);
                if (behind == kNoCell || !playerCanStand(behind)) continue;
                dist[from] = dist[to] + 1;
                queue.push_back(from);
            }
        }
        return dist;
    }

    bool boxCanRest(int cell) const { return beyondGround[static_cast<size_t>(cell)] == MoveOutcome::Push; }
    bool playerCanStand(int cell) const { return aheadGround[static_cast<size_t>(cell)] == MoveOutcome::Step; }

    static constexpr int16_t kWall = code(TileCode::Wall);
    static constexpr MoveOutcome kAheadBox = game::aheadOutcome(code(TileCode::Box));
    static constexpr MoveOutcome kAheadTarget = game::aheadOutcome(code(TileCode::Target));
    static constexpr MoveOutcome kBeyondBox = game::boxOutcome(code(TileCode::Box));
    static constexpr MoveOutcome kBeyondTarget = game::boxOutcome(code(TileCode::Target));

    static Direction opposite(Direction d) {
        switch (d) {
            case Direction::Left: return Direction::Right;
            case Direction::Right: return Direction::Left;
            case Direction::Up: return Direction::Down;
            case Direction::Down: return Direction::Up;
        }
        return d;
    }
};

// The player's walk from where it stands, through cells it may enter, to every
// cell it can reach without pushing.
struct Walk {
    std::array<int16_t, kCells> dist{};
    std::array<int8_t, kCells> arrivedBy{};  // Direction index of the last step

    Walk(const Layout& layout, const State& s) {
        dist.fill(-1);
        dist[s.player] = 0;
        std::array<int, kCells> queue{};
        int head = 0, tail = 0;
        queue[tail++] = s.player;
        while (head < tail) {
            const int at = queue[head++];
            for (int i = 0; i < 4; ++i) {
                const int next = neighbour(at, kDirections[i]);
                if (next == kNoCell || dist[next] >= 0 || !layout.walkable(s, next)) continue;
                dist[next] = static_cast<int16_t>(dist[at] + 1);
                arrivedBy[next] = static_cast<int8_t>(i);
                queue[tail++] = next;
            }
        }
    }

    void appendPath(int to, std::string& moves) const {
        std::string back;
        while (dist[to] > 0) {
            const Direction d = kDirections[arrivedBy[to]];
            back += letterOf(d);
            const game::Step step = stepOf(d);
            to = Board::indexOf({to % Board::kColumns - step.dx, to / Board::kColumns - step.dy});
        }
        moves.append(back.rbegin(), back.rend());
    }
};

struct Push {
    int standAt = 0;  // where the player stands before the push
    int dirIndex = 0;
    State after;
    bool completes = false;  // the last box was fixed
};

// Every push the player can make from state s, with the walk to it: the
// move rule's two tests, on the cell ahead and then the cell beyond. A test
// past the board would end the game (error 9); no solution makes one.
template <typename F>
void forEachPush(const Layout& layout, const State& s, const Walk& walk, F f) {
    for (int cell = 0; cell < kCells; ++cell) {
        if (walk.dist[cell] < 0) continue;
        for (int i = 0; i < 4; ++i) {
            const Direction d = kDirections[i];
            const int boxAt = neighbour(cell, d);
            if (boxAt == kNoCell || layout.ahead(s, boxAt) != MoveOutcome::Push) continue;
            const int beyond = neighbour(boxAt, d);
            if (beyond == kNoCell) continue;
            const MoveOutcome outcome = layout.beyond(s, beyond);
            if (outcome == MoveOutcome::Blocked) continue;
            Push push{cell, i, s, false};
            push.after.boxes.remove(boxAt);
            push.after.player = static_cast<uint8_t>(boxAt);
            if (outcome == MoveOutcome::Fix) {
                push.after.openTargets.remove(beyond);
                push.completes = push.after.boxes.empty();
            } else {
                push.after.boxes.add(beyond);
            }
            f(push);
        }
    }
}

// The least number of pushes still needed, or kFar if some box can never
// reach an open target.
int lowerBound(const Layout& layout, const State& s) {
    int total = 0;
    bool dead = false;
    s.boxes.forEach([&](int box) {
        int best = kFar;
        for (size_t i = 0; i < layout.targetCells.size(); ++i)
            if (s.openTargets.has(layout.targetCells[i])) best = std::min(best, layout.pushesTo[i][box]);
        if (best == kFar) dead = true;
        total += best;
    });
    return dead ? kFar : total;
}

// A box with something solid above or below and left or right can never
// move again; every box must reach a target, so the state is lost.
bool hasFrozenBox(const Layout& layout, const State& s) {
    bool frozen = false;
    s.boxes.forEach([&](int box) {
        const bool vertical =
            layout.solid(s, neighbour(box, Direction::Up)) || layout.solid(s, neighbour(box, Direction::Down));
        const bool horizontal =
            layout.solid(s, neighbour(box, Direction::Left)) || layout.solid(s, neighbour(box, Direction::Right));
        if (vertical && horizontal) frozen = true;
    });
    return frozen;
}

State startState(const Board& board) {
    State s;
    for (int cell = 0; cell < kCells; ++cell) {
        const int16_t tile = board.cells()[static_cast<size_t>(cell)];
        if (tile == code(TileCode::Box)) s.boxes.add(cell);
        if (tile == code(TileCode::Target)) s.openTargets.add(cell);
    }
    s.player = static_cast<uint8_t>(Board::indexOf(game::kStart));
    return s;
}

// States stored once in a vector; the set holds their indexes, so each state
// is kept in memory once.
struct StateStore {
    struct Node {
        State state;
        uint32_t parent;
        int cost;
        uint8_t standAt;
        int8_t dirIndex;
        bool done = false;
        bool completes = false;
    };
    struct IndexHash {
        const std::vector<Node>* nodes;
        size_t operator()(uint32_t i) const { return hashOf((*nodes)[i].state); }
    };
    struct IndexEqual {
        const std::vector<Node>* nodes;
        bool operator()(uint32_t a, uint32_t b) const { return (*nodes)[a].state == (*nodes)[b].state; }
    };

    std::vector<Node> nodes;
    std::unordered_set<uint32_t, IndexHash, IndexEqual> index{1024, IndexHash{&nodes}, IndexEqual{&nodes}};

    // The index of the stored state equal to s, adding it if new.
    std::pair<uint32_t, bool> intern(const State& s) {
        nodes.push_back(Node{s, 0, kFar, 0, -1});
        const auto candidate = static_cast<uint32_t>(nodes.size() - 1);
        auto [at, added] = index.insert(candidate);
        if (!added) nodes.pop_back();
        return {*at, added};
    }
};

Solution replay(const Layout& layout, const StateStore& store, uint32_t goal) {
    std::vector<uint32_t> chain;
    for (uint32_t at = goal; at != 0; at = store.nodes[at].parent) chain.push_back(at);
    Solution solution;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto& node = store.nodes[*it];
        const auto& from = store.nodes[node.parent].state;
        Walk(layout, from).appendPath(node.standAt, solution.moves);
        solution.moves += letterOf(kDirections[node.dirIndex]);
        ++solution.pushes;
    }
    return solution;
}

}  // namespace

std::optional<Solution> solve(const Board& board, SolveStats* stats) {
    const Layout layout(board);
    const State start = startState(board);
    if (start.boxes.empty()) return Solution{};
    int boxes = 0, targets = 0;
    start.boxes.forEach([&](int) { ++boxes; });
    start.openTargets.forEach([&](int) { ++targets; });
    if (boxes > targets) return std::nullopt;  // a box can only leave play on a target

    StateStore store;
    store.intern(start);
    store.nodes[0].cost = 0;
    struct Entry {
        int estimate, cost;
        uint32_t node;
        // Fewest estimated moves first; among equals, the deepest first.
        bool operator<(const Entry& o) const { return estimate != o.estimate ? estimate > o.estimate : cost < o.cost; }
    };
    std::priority_queue<Entry> open;
    open.push({lowerBound(layout, start), 0, 0});
    SolveStats counted;
    std::optional<Solution> found;
    while (!open.empty()) {
        const Entry entry = open.top();
        open.pop();
        auto& node = store.nodes[entry.node];
        if (node.done || entry.cost != node.cost) continue;
        if (node.completes) {
            found = replay(layout, store, entry.node);
            break;
        }
        node.done = true;
        ++counted.statesExpanded;
        const State here = node.state;
        const Walk walk(layout, here);
        forEachPush(layout, here, walk, [&](const Push& push) {
            const int bound = push.completes ? 0 : lowerBound(layout, push.after);
            if (bound == kFar || (!push.completes && hasFrozenBox(layout, push.after))) return;
            const int cost = entry.cost + walk.dist[push.standAt] + 1;
            const auto [at, added] = store.intern(push.after);
            auto& child = store.nodes[at];
            if (!added && (child.done || child.cost <= cost)) return;
            child.cost = cost;
            child.parent = entry.node;
            child.standAt = static_cast<uint8_t>(push.standAt);
            child.dirIndex = static_cast<int8_t>(push.dirIndex);
            child.completes = push.completes;
            open.push({cost + bound, cost, at});
        });
    }
    counted.statesStored = store.nodes.size();
    if (stats) *stats = counted;
    return found;
}

}  // namespace solver_1_0
