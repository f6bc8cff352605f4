#pragma once
// The search's tables: what they may take of memory, and the states stored
// once each in a compact form, found again by hashing.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tools/level/cells.h"
#include "tools/level/layout.h"

namespace level {

// What changes in play: the loose boxes, the targets still open (a filled
// one is a wall now) and the player. The first stage keeps for the player
// the first cell of the region it can walk, the second the cell itself.
struct Key {
    Cells boxes;
    Cells openTargets;
    uint8_t player = 0;
    bool operator==(const Key&) const = default;
};

// Memory the tables hold, against the limit. Every table grows through
// grow(), which refuses a growth that would pass the limit.
struct Memory {
    size_t limit = 0;
    size_t used = 0;
    size_t peak = 0;
    bool exhausted = false;

    bool take(size_t bytes) {
        if (used + bytes > limit) {
            exhausted = true;
            return false;
        }
        used += bytes;
        peak = std::max(peak, used);
        return true;
    }
    void give(size_t bytes) { used -= std::min(used, bytes); }

    template <typename T>
    bool grow(std::vector<T>& v) {
        if (v.size() < v.capacity()) return true;
        const size_t more = std::max<size_t>(64, v.capacity());
        if (!take(more * sizeof(T))) return false;
        v.reserve(v.capacity() + more);
        return true;
    }
    template <typename T>
    void release(std::vector<T>& v) {
        give(v.capacity() * sizeof(T));
        std::vector<T>().swap(v);
    }
    // Room for one more element of a queue, and one taken out.
    template <typename T>
    bool grow(std::deque<T>&) {
        return take(sizeof(T));
    }
    template <typename T>
    void popped(std::deque<T>&) {
        give(sizeof(T));
    }
    template <typename T>
    void release(std::deque<T>& d) {
        give(d.size() * sizeof(T));
        std::deque<T>().swap(d);
    }
};

// A state's boxes and open targets as one bit each over the cells a loose
// box can stand on and the targets: a few dozen bits where the cell sets
// take three words each.
class Packing {
public:
    static constexpr size_t kWords = 3;  // enough for every cell of the board, boxes and targets apart
    using Bits = std::array<uint64_t, kWords>;

    explicit Packing(const Layout& layout) {
        bitOf_.fill(-1);
        for (int cell = 0; cell < kCells; ++cell) {
            const auto at = static_cast<size_t>(cell);
            const bool boxCell = layout.startBoxes.has(cell) ||
                                 (layout.playerArea.has(cell) && !layout.targets.has(cell) && !layout.dead[at]);
            if (boxCell || layout.targets.has(cell)) {
                bitOf_[at] = static_cast<int16_t>(cells_.size());
                cells_.push_back(static_cast<uint8_t>(cell));
                isTarget_.push_back(layout.targets.has(cell));
            }
        }
    }
    static_assert(kCells <= static_cast<int>(kWords * 64));

    Bits pack(const Key& key) const {
        Bits bits{};
        auto set = [&](int cell) {
            const auto bit = static_cast<size_t>(bitOf_[static_cast<size_t>(cell)]);
            bits[bit >> 6] |= uint64_t{1} << (bit & 63);
        };
        key.boxes.forEach(set);
        key.openTargets.forEach(set);
        return bits;
    }
    void unpack(const Bits& bits, Key& key) const {
        key.boxes = {};
        key.openTargets = {};
        for (size_t w = 0; w < kWords; ++w)
            for (uint64_t rest = bits[w]; rest; rest &= rest - 1) {
                const size_t bit = w * 64 + static_cast<size_t>(std::countr_zero(rest));
                (isTarget_[bit] ? key.openTargets : key.boxes).add(cells_[bit]);
            }
    }

private:
    std::array<int16_t, kCells> bitOf_{};
    std::vector<uint8_t> cells_;
    std::vector<bool> isTarget_;
};

// A state's entry, 40 bytes: the second stage holds millions of them.
struct Node {
    Packing::Bits bits{};
    // Moves from the start, in the second stage. A box set's own entry,
    // which no move reaches, holds here the least pushes its states still
    // need instead, kFar when none will do.
    int32_t cost = 0;
    uint32_t parent = 0;  // the state the push came from
    uint32_t link = 0;    // a list of the states of one box set, 1 + index, 0 ends it
    uint8_t player = 0;
    uint8_t standAt = 0;  // where the player stood for the push that led here
    int8_t direction : 3 = -1;
    bool done : 1 = false;
    bool completes : 1 = false;  // the last box was fixed
    bool opened : 1 = false;     // taken up once, its farther pushes still to come
};
static_assert(sizeof(Node) <= 40);

// States stored once, found again through an open-addressed index. A slot
// holds the node's number and the lower half of its key's hash: a probe
// reads a node only when the halves agree. The nodes live in blocks of
// fixed size that never move.
//
// The index grows without holding up a slice: a new index twice the size
// takes the new states, the old one stays to be read until its slots have
// moved over, a few with every state looked up; they move by the half
// they hold, without reading a node. The new index comes from calloc, so
// the system hands it out zeroed page by page as it fills.
class StateTable {
public:
    StateTable(Memory& memory, const Packing& packing) : memory_(memory), packing_(packing) {}

    // The index of the stored state equal to `key` and whether it is new;
    // nothing when memory ran out.
    std::optional<std::pair<uint32_t, bool>> intern(const Key& key) {
        if (size_ * 2 >= slots_.size && !grow()) return std::nullopt;
        moveSome();
        const Packing::Bits bits = packing_.pack(key);
        const uint64_t half = hashOf(bits, key.player) & kIndexMask;
        const Probe probe = probeIn(slots_, bits, key.player, half);
        if (probe.found) return std::pair{*probe.found, false};
        if (old_.size != 0) {
            if (const auto found = probeIn(old_, bits, key.player, half).found) return std::pair{*found, false};
        }
        if (size_ % kBlock == 0) {
            if (!memory_.take(kBlock * sizeof(Node))) return std::nullopt;
            blocks_.push_back(std::make_unique<Node[]>(kBlock));
        }
        Node& node = (*this)[static_cast<uint32_t>(size_)];
        node.bits = bits;
        node.player = key.player;
        ++size_;
        slots_.at[probe.free] = (half << 32) | size_;
        return std::pair{static_cast<uint32_t>(size_ - 1), true};
    }
    // The index of the stored state equal to `key`, if there is one.
    std::optional<uint32_t> find(const Key& key) const {
        if (slots_.size == 0) return std::nullopt;
        const Packing::Bits bits = packing_.pack(key);
        const uint64_t half = hashOf(bits, key.player) & kIndexMask;
        if (const auto found = probeIn(slots_, bits, key.player, half).found) return found;
        if (old_.size == 0) return std::nullopt;
        return probeIn(old_, bits, key.player, half).found;
    }
    Node& operator[](uint32_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const Node& operator[](uint32_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    Key key(uint32_t i) const {
        const Node& node = (*this)[i];
        Key key;
        packing_.unpack(node.bits, key);
        key.player = node.player;
        return key;
    }
    size_t size() const { return size_; }
    void release() {
        memory_.give(blocks_.size() * kBlock * sizeof(Node));
        blocks_.clear();
        blocks_.shrink_to_fit();
        size_ = 0;
        dropSlots(slots_);
        dropSlots(old_);
    }

private:
    static constexpr uint64_t kIndexMask = (uint64_t{1} << 32) - 1;
    static constexpr size_t kBlock = size_t{1} << 13;

    static uint64_t hashOf(const Packing::Bits& bits, uint8_t player) {
        uint64_t h = player;
        for (const uint64_t w : bits) {
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 32);
    }
    static bool same(const Node& node, const Packing::Bits& bits, uint8_t player) {
        bool equal = node.player == player;
        for (size_t w = 0; w < Packing::kWords; ++w) equal &= node.bits[w] == bits[w];
        return equal;
    }

    struct FreeMemory {
        void operator()(uint64_t* p) const { std::free(p); }
    };
    struct Slots {
        std::unique_ptr<uint64_t[], FreeMemory> at;
        size_t size = 0;  // a power of two, or 0
    };
    struct Probe {
        std::optional<uint32_t> found;
        size_t free = 0;  // the empty slot that ended the probe
    };

    Probe probeIn(const Slots& slots, const Packing::Bits& bits, uint8_t player, uint64_t half) const {
        const uint64_t tag = half << 32;
        const size_t mask = slots.size - 1;
        for (size_t at = half & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots.at[at];
            if (slot == 0) return {std::nullopt, at};
            const auto index = static_cast<uint32_t>((slot & kIndexMask) - 1);
            if ((slot & ~kIndexMask) == tag && same((*this)[index], bits, player)) return {index, 0};
        }
    }
    static void place(Slots& slots, uint64_t slot) {
        const size_t mask = slots.size - 1;
        size_t at = (slot >> 32) & mask;
        while (slots.at[at] != 0) at = (at + 1) & mask;
        slots.at[at] = slot;
    }

    // The old index's slots move over at four for every state looked up:
    // it held half as many states as it has slots when the new one came,
    // and the new one, twice its size, is half full only after as many
    // new states again, by which time they have all moved.
    static constexpr size_t kMovedPerLookUp = 4;
    void moveSome() {
        if (old_.size == 0) return;
        const size_t end = std::min(old_.size, moved_ + kMovedPerLookUp);
        for (; moved_ < end; ++moved_)
            if (old_.at[moved_] != 0) place(slots_, old_.at[moved_]);
        if (moved_ == old_.size) dropSlots(old_);
    }

    bool grow() {
        // Should the old index not be empty yet, it empties now.
        while (old_.size != 0) moveSome();
        const size_t size = std::max<size_t>(1024, slots_.size * 2);
        if (!memory_.take(size * sizeof(uint64_t))) return false;
        auto* fresh = static_cast<uint64_t*>(std::calloc(size, sizeof(uint64_t)));
        if (fresh == nullptr) {
            memory_.give(size * sizeof(uint64_t));
            memory_.exhausted = true;
            return false;
        }
        old_ = std::move(slots_);
        moved_ = 0;
        slots_.at.reset(fresh);
        slots_.size = size;
        return true;
    }
    void dropSlots(Slots& slots) {
        memory_.give(slots.size * sizeof(uint64_t));
        slots.at.reset();
        slots.size = 0;
    }

    Memory& memory_;
    const Packing& packing_;
    std::vector<std::unique_ptr<Node[]>> blocks_;
    size_t size_ = 0;
    Slots slots_, old_;
    size_t moved_ = 0;
};

}  // namespace level
