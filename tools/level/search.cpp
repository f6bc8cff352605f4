#include "tools/level/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "tools/level/cells.h"
#include "tools/level/corral.h"
#include "tools/level/deadlock.h"
#include "tools/level/layout.h"
#include "tools/level/moves.h"
#include "tools/level/state_table.h"

namespace level {
namespace {

using Clock = std::chrono::steady_clock;

// The start state's player when the start is not ground it could walk
// back to: its region is one no later state has, so it gets a mark of its
// own rather than the first cell of that region. A box set's own entry in
// the second stage, which holds what all its states share, has a mark too.
constexpr uint8_t kStartMark = 255;
constexpr uint8_t kBoxSetMark = 254;
static_assert(kCells < kBoxSetMark);

// The player's walk from where it stands, through cells it may enter, to
// every cell it can reach without pushing.
struct Walk {
    std::array<int16_t, kCells> dist{};
    std::array<uint8_t, kCells> arrivedBy{};  // the direction of the last step

    Walk(const Layout& layout, const Cells& boxes, int from) {
        dist.fill(-1);
        dist[static_cast<size_t>(from)] = 0;
        std::array<int16_t, kCells> queue;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
        size_t head = 0, tail = 0;
        queue[tail++] = static_cast<int16_t>(from);
        while (head < tail) {
            const int at = queue[head++];
            for (int d = 0; d < kDirectionCount; ++d) {
                const int next = neighbour(at, d);
                if (next == kNoCell || dist[static_cast<size_t>(next)] >= 0 || !layout.walkable(boxes, next)) continue;
                dist[static_cast<size_t>(next)] = static_cast<int16_t>(dist[static_cast<size_t>(at)] + 1);
                arrivedBy[static_cast<size_t>(next)] = static_cast<uint8_t>(d);
                queue[tail++] = static_cast<int16_t>(next);
            }
        }
    }
    bool reaches(int cell) const { return dist[static_cast<size_t>(cell)] >= 0; }

    void appendPath(int to, std::string& moves) const {
        std::string back;
        while (dist[static_cast<size_t>(to)] > 0) {
            const int d = arrivedBy[static_cast<size_t>(to)];
            back += letterOf(kDirections[d]);
            to = neighbour(to, opposite(d));
        }
        moves.append(back.rbegin(), back.rend());
    }
};

// The cells the player can walk to from `from`, as a set: what the first
// stage needs of a walk, without the lengths.
Cells regionOf(const Layout& layout, const Cells& boxes, int from) {
    Cells seed, open;
    seed.add(from);
    for (size_t w = 0; w < 3; ++w) open.words[w] = layout.stepGround.words[w] & ~boxes.words[w];
    return floodFrom(seed, open);
}

struct Push {
    int standAt = 0;
    int direction = 0;
    Key after;  // the player on the box's old cell
    bool completes = false;
};

// Every push the player can make from `key` that leaves no box on a dead
// cell or frozen off its targets; the bound is the caller's to ask.
template <typename Reaches, typename F>
void forEachLivePush(const Layout& layout, const Key& key, Reaches reaches, F f) {
    key.boxes.forEach([&](int box) {
        for (int d = 0; d < kDirectionCount; ++d) {
            const int stand = neighbour(box, opposite(d));
            if (stand == kNoCell || !reaches(stand)) continue;
            // A test past the board would end the game (error 9); no
            // solution makes one.
            const int beyond = neighbour(box, d);
            if (beyond == kNoCell) continue;
            const game::MoveOutcome outcome = layout.boxOnto(key.boxes, key.openTargets, beyond);
            if (outcome == game::MoveOutcome::Blocked) continue;
            Push push{stand, d, key, false};
            push.after.boxes.remove(box);
            push.after.player = static_cast<uint8_t>(box);
            if (outcome == game::MoveOutcome::Fix) {
                push.after.openTargets.remove(beyond);
                push.completes = push.after.boxes.empty();
                if (!push.completes) {
                    // The filled target is a wall now: a box beside it may
                    // have lost its last way.
                    bool lost = false;
                    for (int e = 0; e < kDirectionCount && !lost; ++e) {
                        const int next = neighbour(beyond, e);
                        lost = next != kNoCell && push.after.boxes.has(next) &&
                               frozen(layout, push.after.boxes, push.after.openTargets, next);
                    }
                    if (lost) continue;
                }
            } else {
                if (layout.dead[static_cast<size_t>(beyond)]) continue;
                push.after.boxes.add(beyond);
                if (frozen(layout, push.after.boxes, push.after.openTargets, beyond)) continue;
            }
            f(push);
        }
    });
}

enum class Stage { Decide, Shortest, Finished };

}  // namespace

struct Search::Impl {
    Layout layout;
    Packing packing{layout};
    MatchingBound matchingBound{false};  // exact in the second stage only
    Memory memory;
    StateTable table{memory, packing};
    Key start;
    Stage stage = Stage::Decide;
    Verdict verdict = Verdict::Undecided;
    Solution solution;
    size_t work = 0;
    bool stopped = false;
    int32_t movesFound = INT32_MAX;  // the moves of the first stage's solution

    // First stage: states by their pushes so far and their bound, the bound
    // weighted so that a solution comes soon but not at any length (its
    // moves bound the second stage); the deepest first among equals.
    static constexpr int kDecideWeight = 2;
    struct DecideEntry {
        int bound;
        uint32_t node;
        bool operator<(const DecideEntry& o) const { return bound != o.bound ? bound > o.bound : node < o.node; }
    };
    std::deque<DecideEntry> decideOpen;
    // Second stage: the states by their fewest moves estimated, one list
    // for each estimate, the latest first within a list. The estimate of a
    // state is never less than its parent's, so the lists are taken in
    // order from `nextEstimate` on. A state taken up before comes back in a
    // later list for its pushes of higher estimate.
    struct ShortestEntry {
        int32_t cost;
        uint32_t node;
    };
    std::vector<std::vector<ShortestEntry>> shortestOpen;
    size_t nextEstimate = 0;
    // How far past the estimate being taken up a push's estimate may lie
    // for it to be stored at once. Most states with a farther estimate are
    // never taken up, since the shortest solution comes first; holding them
    // back halves the tables for a tenth or a fifth more time. Two did
    // best on the harder random levels: one or none took up to twice the
    // time, as a state then comes back for almost every estimate.
    static constexpr int32_t kNearEstimates = 2;

    Impl(const game::Board& board, SearchLimits limits) : layout(board) {
        memory.limit = limits.memoryBytes;
        start.boxes = layout.startBoxes;
        start.openTargets = layout.targets;
        start.player = static_cast<uint8_t>(game::Board::indexOf(game::kStart));
        if (start.boxes.empty()) {
            decide(Verdict::Solvable);
            stage = Stage::Finished;
            return;
        }
        // A box leaves play only on a target of its own.
        if (matchingBound(layout, start.boxes, start.openTargets) >= kFar) {
            decide(Verdict::Unsolvable);
            return;
        }
        Key first = start;
        const bool startWalkable = layout.walkable(start.boxes, start.player);
        first.player = startWalkable ? regionMark(start) : kStartMark;
        const auto interned = table.intern(first);
        if (!interned || !memory.grow(decideOpen)) {
            stop();
            return;
        }
        decideOpen.push_back({0, interned->first});
    }

    void decide(Verdict v) {
        verdict = v;
        if (v == Verdict::Unsolvable) stage = Stage::Finished;
        if (stage == Stage::Finished) freeTables();
    }
    void stop() {
        stopped = true;
        freeTables();
    }
    void releaseShortestOpen() {
        for (auto& list : shortestOpen) memory.release(list);
        memory.give(shortestOpen.capacity() * sizeof(std::vector<ShortestEntry>));
        std::vector<std::vector<ShortestEntry>>().swap(shortestOpen);
    }
    void freeTables() {
        table.release();
        memory.release(decideOpen);
        releaseShortestOpen();
    }
    bool running() const { return !stopped && stage != Stage::Finished; }

    // The region's mark for the player of `key`, standing where the key says.
    uint8_t regionMark(const Key& key) const {
        return static_cast<uint8_t>(regionOf(layout, key.boxes, key.player).first());
    }

    void stepDecide() {
        if (decideOpen.empty()) return decide(Verdict::Unsolvable);
        std::pop_heap(decideOpen.begin(), decideOpen.end());
        const uint32_t at = decideOpen.back().node;
        decideOpen.pop_back();
        memory.popped(decideOpen);
        const Key here = table.key(at);
        const int from = here.player == kStartMark ? static_cast<int>(start.player) : here.player;
        const Cells region = regionOf(layout, here.boxes, from);
        const std::optional<Cells> first = boxesToPushFirst(layout, here.boxes, here.openTargets, region);
        std::optional<Push> last;
        forEachLivePush(
            layout, here, [&region](int cell) { return region.has(cell); },
            [&](const Push& push) {
                if (last || stopped) return;
                if (first && !first->has(neighbour(push.standAt, push.direction))) return;
                if (push.completes) {
                    last = push;
                    return;
                }
                Key child = push.after;
                child.player = regionMark(child);
                const auto interned = table.intern(child);
                if (!interned) return stop();
                if (!interned->second) return;
                Node& node = table[interned->first];
                node.parent = at;
                node.standAt = static_cast<uint8_t>(push.standAt);
                node.direction = static_cast<int8_t>(push.direction);
                node.cost = table[at].cost + 1;
                // A state proven lost stays in the table, so that no other way
                // to it asks again.
                const int bound = matchingBound(layout, child.boxes, child.openTargets);
                if (bound >= kFar) return;
                if (!memory.grow(decideOpen)) return stop();
                decideOpen.push_back({node.cost + kDecideWeight * bound, interned->first});
                std::push_heap(decideOpen.begin(), decideOpen.end());
            });
        if (stopped || !last) return;
        decide(Verdict::Solvable);
        movesFound = movesOfFirstSolution(at, *last);
        beginShortest();
    }

    // The moves the first stage's solution takes, its pushes ending with
    // `last` from the state `at`, each walk as short as it can be: no
    // shortest solution takes more, so the second stage drops every state
    // whose estimate does.
    int32_t movesOfFirstSolution(uint32_t at, const Push& last) {
        std::vector<std::pair<int, int>> pushes{{last.standAt, last.direction}};
        for (; at != 0; at = table[at].parent)
            pushes.emplace_back(table[at].standAt, static_cast<int>(table[at].direction));
        Key play = start;
        int32_t moves = 0;
        for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) {
            const auto [standAt, direction] = *it;
            moves += Walk(layout, play.boxes, play.player).dist[static_cast<size_t>(standAt)] + 1;
            const int box = neighbour(standAt, direction), beyond = neighbour(box, direction);
            play.boxes.remove(box);
            if (play.openTargets.has(beyond))
                play.openTargets.remove(beyond);
            else
                play.boxes.add(beyond);
            play.player = static_cast<uint8_t>(box);
        }
        return moves;
    }

    bool queueShortest(int32_t estimate, int32_t cost, uint32_t node) {
        auto& list = shortestOpen[static_cast<size_t>(std::max<int32_t>(estimate, static_cast<int32_t>(nextEstimate)))];
        if (!memory.grow(list)) return false;
        list.push_back({cost, node});
        return true;
    }

    void beginShortest() {
        table.release();
        memory.release(decideOpen);
        stage = Stage::Shortest;
        matchingBound.setExact(true);
        const size_t lists = static_cast<size_t>(movesFound) + 1;
        if (!memory.take(lists * sizeof(std::vector<ShortestEntry>))) return stop();
        shortestOpen.resize(lists);
        const auto interned = table.intern(start);
        if (!interned) return stop();
        table[interned->first].cost = 0;
        const int32_t bound = matchingBound(layout, start.boxes, start.openTargets);
        if (bound > movesFound || !queueShortest(bound, 0, interned->first)) return stop();
    }

    // The entry all states of `key`'s box set share: the pushes they still
    // need (kFar when lost) and the list of those taken up.
    std::optional<uint32_t> boxSetOf(const Key& key) {
        Key set = key;
        set.player = kBoxSetMark;
        const auto interned = table.intern(set);
        if (!interned) return std::nullopt;
        Node& node = table[interned->first];
        if (interned->second) node.cost = matchingBound(layout, set.boxes, set.openTargets);
        return interned->first;
    }

    // A state whose box set was taken up before with the player elsewhere,
    // at a cost that with the walk from there is no more than this one's,
    // has nothing to add: every solution from here is one from there.
    bool dominated(const Node& setNode, const Walk& walk, int32_t cost, uint32_t self) const {
        for (uint32_t link = setNode.link; link != 0;) {
            const Node& other = table[link - 1];
            const int16_t d = walk.dist[other.player];
            if (link - 1 != self && d >= 0 && other.cost + d <= cost) return true;
            link = other.link;
        }
        return false;
    }

    void stepShortest() {
        while (nextEstimate < shortestOpen.size() && shortestOpen[nextEstimate].empty()) ++nextEstimate;
        // The first stage found a solution, so the lists run dry only if a
        // state was lost on the way: stop rather than guess.
        if (nextEstimate >= shortestOpen.size()) return stop();
        auto& list = shortestOpen[nextEstimate];
        const ShortestEntry entry = list.back();
        list.pop_back();
        if (table[entry.node].done || entry.cost != table[entry.node].cost) return;
        if (table[entry.node].completes) return finishShortest(entry.node);
        const Key here = table.key(entry.node);
        const Walk walk(layout, here.boxes, here.player);
        const auto setAt = boxSetOf(here);
        if (!setAt) return stop();
        if (dominated(table[*setAt], walk, entry.cost, entry.node)) {
            table[entry.node].done = true;
            return;
        }
        if (!table[entry.node].opened) {
            Node& node = table[entry.node];
            node.opened = true;
            node.link = table[*setAt].link;
            table[*setAt].link = entry.node + 1;
        }
        // Only the pushes whose estimate is near this one's are stored now;
        // the state comes back at the least estimate of the others.
        const auto nearest = static_cast<int32_t>(nextEstimate) + kNearEstimates;
        int32_t farther = INT32_MAX;
        forEachLivePush(
            layout, here, [&walk](int cell) { return walk.reaches(cell); },
            [&](const Push& push) {
                if (stopped) return;
                const int32_t cost = entry.cost + walk.dist[static_cast<size_t>(push.standAt)] + 1;
                // A state reached before at no more cost needs no bound.
                if (const auto known = table.find(push.after)) {
                    const Node& child = table[*known];
                    if (child.done || child.cost <= cost) return;
                }
                int32_t bound = 0;
                if (!push.completes) {
                    const auto childSet = boxSetOf(push.after);
                    if (!childSet) return stop();
                    bound = table[*childSet].cost;
                    if (bound >= kFar) return;
                }
                if (cost + bound > movesFound) return;
                if (cost + bound > nearest) {
                    farther = std::min(farther, cost + bound);
                    return;
                }
                const auto interned = table.intern(push.after);
                if (!interned) return stop();
                Node& child = table[interned->first];
                if (!interned->second && (child.done || child.cost <= cost)) return;
                child.cost = cost;
                child.parent = entry.node;
                child.standAt = static_cast<uint8_t>(push.standAt);
                child.direction = static_cast<int8_t>(push.direction);
                child.completes = push.completes;
                if (!queueShortest(cost + bound, cost, interned->first)) return stop();
            });
        if (stopped) return;
        if (farther == INT32_MAX) {
            table[entry.node].done = true;
        } else if (!queueShortest(farther, entry.cost, entry.node)) {
            stop();
        }
    }

    void finishShortest(uint32_t goal) {
        std::vector<uint32_t> chain;
        for (uint32_t at = goal; at != 0; at = table[at].parent) chain.push_back(at);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Node& node = table[*it];
            const Key from = table.key(node.parent);
            Walk(layout, from.boxes, from.player).appendPath(node.standAt, solution.moves);
            solution.moves += letterOf(kDirections[node.direction]);
            ++solution.pushes;
        }
        stage = Stage::Finished;
        freeTables();
    }
    void run(Slice slice) {
        // The clock is read every few dozen states: a state takes
        // microseconds, a look at the clock about as long as one.
        constexpr size_t kStatesPerLook = 64;
        for (size_t done = 0; running() && done < slice.work; ++done) {
            if (done % kStatesPerLook == 0 && slice.deadline != Clock::time_point::max() &&
                Clock::now() >= slice.deadline)
                break;
            ++work;
            if (stage == Stage::Decide)
                stepDecide();
            else
                stepShortest();
        }
    }
};

Search::Search(const game::Board& board, SearchLimits limits) : impl_(std::make_unique<Impl>(board, limits)) {}
Search::~Search() = default;
Search::Search(Search&&) noexcept = default;
Search& Search::operator=(Search&&) noexcept = default;

Verdict Search::run(Slice slice) {
    impl_->run(slice);
    return impl_->verdict;
}
Verdict Search::verdict() const { return impl_->verdict; }
bool Search::finished() const { return impl_->stage == Stage::Finished; }
const Solution* Search::shortest() const {
    return finished() && impl_->verdict == Verdict::Solvable ? &impl_->solution : nullptr;
}
bool Search::outOfMemory() const { return impl_->memory.exhausted; }
size_t Search::workDone() const { return impl_->work; }
size_t Search::memoryUsed() const { return impl_->memory.used; }
size_t Search::peakMemory() const { return impl_->memory.peak; }
void Search::cancel() { impl_->stop(); }

}  // namespace level
