#include "tools/level/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "tools/level/cells.h"
#include "tools/level/deadlock.h"
#include "tools/level/layout.h"
#include "tools/level/moves.h"

namespace level {
namespace {

using Clock = std::chrono::steady_clock;

// What changes in play: the loose boxes, the targets still open (a filled
// one is a wall now) and the player. The first stage keeps for the player
// the first cell of the region it can walk, the second the cell itself.
struct Key {
    Cells boxes;
    Cells openTargets;
    uint8_t player = 0;
    bool operator==(const Key&) const = default;
};

// The start state's player when the start is not ground it could walk
// back to: its region is one no later state has, so it gets a mark of its
// own rather than the first cell of that region.
constexpr uint8_t kStartMark = 255;
static_assert(kCells < kStartMark);

uint64_t hashOf(const Key& k) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ k.player;
    auto mix = [&h](uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
    };
    for (uint64_t w : k.boxes.words) mix(w);
    for (uint64_t w : k.openTargets.words) mix(w);
    return h ^ (h >> 33);
}

struct Node {
    Key key;
    int32_t cost = 0;  // moves from the start, in the second stage
    uint32_t parent = 0;
    uint8_t standAt = 0;  // where the player stood for the push that led here
    int8_t direction = -1;
    bool done = false;
    bool completes = false;  // the last box was fixed
};

// Memory the tables hold, against the limit. Every table grows through
// grow(), which refuses a growth that would pass the limit. The states and
// the open lists are double-ended queues: they grow by blocks and never
// copy what they hold, which for a vector of millions would hold up the
// slice in which it happened.
struct Memory {
    size_t limit = 0;
    size_t used = 0;
    size_t peak = 0;
    bool exhausted = false;

    template <typename T>
    bool grow(std::vector<T>& v) {
        if (v.size() < v.capacity()) return true;
        const size_t more = std::max<size_t>(64, v.capacity());
        if (used + more * sizeof(T) > limit) {
            exhausted = true;
            return false;
        }
        used += more * sizeof(T);
        peak = std::max(peak, used);
        v.reserve(v.capacity() + more);
        return true;
    }
    template <typename T>
    void release(std::vector<T>& v) {
        used -= std::min(used, v.capacity() * sizeof(T));
        std::vector<T>().swap(v);
    }
    // Room for one more element of a queue, and one taken out.
    template <typename T>
    bool grow(std::deque<T>&) {
        if (used + sizeof(T) > limit) {
            exhausted = true;
            return false;
        }
        used += sizeof(T);
        peak = std::max(peak, used);
        return true;
    }
    template <typename T>
    void popped(std::deque<T>&) {
        used -= std::min(used, sizeof(T));
    }
    template <typename T>
    void release(std::deque<T>& d) {
        used -= std::min(used, d.size() * sizeof(T));
        std::deque<T>().swap(d);
    }
};

// States stored once, found again through an open-addressed index. A slot
// holds the node's number and the lower half of its key's hash: a probe
// reads a node only when the halves agree, and growing the index moves the
// slots by the half they hold, without reading a node, so that it takes a
// pass over the slots and no more.
class StateTable {
public:
    explicit StateTable(Memory& memory) : memory_(memory) {}

    // The index of the stored state equal to `key` and whether it is new;
    // nothing when memory ran out.
    std::optional<std::pair<uint32_t, bool>> intern(const Key& key) {
        if (nodes_.size() * 2 >= slots_.size() && !rehash()) return std::nullopt;
        const uint64_t half = hashOf(key) & kIndexMask;
        const uint64_t tag = half << 32;
        const size_t mask = slots_.size() - 1;
        for (size_t at = half & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots_[at];
            if (slot == 0) {
                if (!memory_.grow(nodes_)) return std::nullopt;
                nodes_.push_back(Node{key});
                slots_[at] = tag | nodes_.size();
                return std::pair{static_cast<uint32_t>(nodes_.size() - 1), true};
            }
            const auto index = static_cast<uint32_t>((slot & kIndexMask) - 1);
            if ((slot & ~kIndexMask) == tag && nodes_[index].key == key) return std::pair{index, false};
        }
    }
    Node& operator[](uint32_t i) { return nodes_[i]; }
    const Node& operator[](uint32_t i) const { return nodes_[i]; }
    size_t size() const { return nodes_.size(); }
    void release() {
        memory_.release(nodes_);
        memory_.release(slots_);
    }

private:
    static constexpr uint64_t kIndexMask = (uint64_t{1} << 32) - 1;

    bool rehash() {
        const size_t size = std::max<size_t>(1024, slots_.size() * 2);
        if (memory_.used + size * sizeof(uint64_t) > memory_.limit) {
            memory_.exhausted = true;
            return false;
        }
        memory_.used += size * sizeof(uint64_t);
        memory_.peak = std::max(memory_.peak, memory_.used);
        std::vector<uint64_t> grown(size, 0);
        const size_t mask = size - 1;
        for (const uint64_t slot : slots_) {
            if (slot == 0) continue;
            size_t at = (slot >> 32) & mask;
            while (grown[at] != 0) at = (at + 1) & mask;
            grown[at] = slot;
        }
        memory_.release(slots_);
        slots_ = std::move(grown);
        return true;
    }

    Memory& memory_;
    std::deque<Node> nodes_;
    std::vector<uint64_t> slots_;
};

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
    int bound = 0;  // matchingBound of `after`
};

// Every push the player can make from `key` that does not lose the level,
// with the least pushes still needed after it.
template <typename Reaches, typename F>
void forEachLivePush(const Layout& layout, MatchingBound& matchingBound, const Key& key, Reaches reaches, F f) {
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
            Push push{stand, d, key, false, 0};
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
                push.after.boxes.add(beyond);
                if (frozen(layout, push.after.boxes, push.after.openTargets, beyond)) continue;
            }
            if (!push.completes) {
                push.bound = matchingBound(layout, push.after.boxes, push.after.openTargets);
                if (push.bound >= kFar) continue;
            }
            f(push);
        }
    });
}

enum class Stage { Decide, Shortest, Finished };

}  // namespace

struct Search::Impl {
    Layout layout;
    MatchingBound matchingBound{false};  // exact in the second stage only
    Memory memory;
    StateTable table{memory};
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
    // Second stage: fewest moves estimated, the deepest first among equals.
    struct ShortestEntry {
        int32_t estimate, cost;
        uint32_t node;
        bool operator<(const ShortestEntry& o) const {
            return estimate != o.estimate ? estimate > o.estimate : cost < o.cost;
        }
    };
    std::deque<ShortestEntry> shortestOpen;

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
    void freeTables() {
        table.release();
        memory.release(decideOpen);
        memory.release(shortestOpen);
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
        const Key here = table[at].key;
        const int from = here.player == kStartMark ? static_cast<int>(start.player) : here.player;
        const Cells region = regionOf(layout, here.boxes, from);
        std::optional<Push> last;
        forEachLivePush(
            layout, matchingBound, here, [&region](int cell) { return region.has(cell); },
            [&](const Push& push) {
                if (last || stopped) return;
                if (push.completes) {
                    last = push;
                    return;
                }
                Key child = push.after;
                child.player = regionMark(child);
                const auto interned = table.intern(child);
                if (!interned) return stop();
                if (!interned->second) return;
                if (!memory.grow(decideOpen)) return stop();
                Node& node = table[interned->first];
                node.parent = at;
                node.standAt = static_cast<uint8_t>(push.standAt);
                node.direction = static_cast<int8_t>(push.direction);
                node.cost = table[at].cost + 1;
                decideOpen.push_back({node.cost + kDecideWeight * push.bound, interned->first});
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
        for (; at != 0; at = table[at].parent) pushes.emplace_back(table[at].standAt, table[at].direction);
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

    void beginShortest() {
        table.release();
        memory.release(decideOpen);
        stage = Stage::Shortest;
        matchingBound.setExact(true);
        const auto interned = table.intern(start);
        if (!interned || !memory.grow(shortestOpen)) return stop();
        table[interned->first].cost = 0;
        const int32_t bound = matchingBound(layout, start.boxes, start.openTargets);
        shortestOpen.push_back({bound, 0, interned->first});
    }

    void stepShortest() {
        // The first stage found a solution, so the open list runs dry
        // only if a state was lost on the way: stop rather than guess.
        if (shortestOpen.empty()) return stop();
        std::pop_heap(shortestOpen.begin(), shortestOpen.end());
        const ShortestEntry entry = shortestOpen.back();
        shortestOpen.pop_back();
        memory.popped(shortestOpen);
        Node& node = table[entry.node];
        if (node.done || entry.cost != node.cost) return;
        if (node.completes) return finishShortest(entry.node);
        node.done = true;
        const Key here = node.key;
        const Walk walk(layout, here.boxes, here.player);
        forEachLivePush(
            layout, matchingBound, here, [&walk](int cell) { return walk.reaches(cell); },
            [&](const Push& push) {
                if (stopped) return;
                const int32_t cost = entry.cost + walk.dist[static_cast<size_t>(push.standAt)] + 1;
                if (cost + push.bound > movesFound) return;
                const auto interned = table.intern(push.after);
                if (!interned) return stop();
                Node& child = table[interned->first];
                if (!interned->second && (child.done || child.cost <= cost)) return;
                if (!memory.grow(shortestOpen)) return stop();
                child.cost = cost;
                child.parent = entry.node;
                child.standAt = static_cast<uint8_t>(push.standAt);
                child.direction = static_cast<int8_t>(push.direction);
                child.completes = push.completes;
                shortestOpen.push_back({cost + push.bound, cost, interned->first});
                std::push_heap(shortestOpen.begin(), shortestOpen.end());
            });
    }

    void finishShortest(uint32_t goal) {
        std::vector<uint32_t> chain;
        for (uint32_t at = goal; at != 0; at = table[at].parent) chain.push_back(at);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Node& node = table[*it];
            const Key& from = table[node.parent].key;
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
