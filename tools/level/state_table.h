#pragma once
// The search's tables: what they may take of memory, and the states stored
// once each in a compact form, found again by hashing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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

struct Node {
    Packing::Bits bits{};
    int32_t cost = 0;     // moves from the start, in the second stage
    uint32_t parent = 0;  // the state the push came from
    uint32_t link = 0;    // a list of the states of one box set, 1 + index, 0 ends it
    int32_t bound = 0;    // the least pushes still needed, kFar when none will do
    uint8_t player = 0;
    uint8_t standAt = 0;  // where the player stood for the push that led here
    int8_t direction = -1;
    bool done = false;
    bool completes = false;  // the last box was fixed
};

// States stored once, found again through an open-addressed index. A slot
// holds the node's number and the lower half of its key's hash: a probe
// reads a node only when the halves agree, and growing the index moves the
// slots by the half they hold, without reading a node. The nodes live in
// blocks of fixed size that never move.
class StateTable {
public:
    StateTable(Memory& memory, const Packing& packing) : memory_(memory), packing_(packing) {}

    // The index of the stored state equal to `key` and whether it is new;
    // nothing when memory ran out.
    std::optional<std::pair<uint32_t, bool>> intern(const Key& key) {
        if (size_ * 2 >= slots_.size() && !rehash()) return std::nullopt;
        const Packing::Bits bits = packing_.pack(key);
        const uint64_t half = hashOf(bits, key.player) & kIndexMask;
        const uint64_t tag = half << 32;
        const size_t mask = slots_.size() - 1;
        for (size_t at = half & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots_[at];
            if (slot == 0) {
                if (size_ % kBlock == 0) {
                    if (!memory_.take(kBlock * sizeof(Node))) return std::nullopt;
                    blocks_.push_back(std::make_unique<Node[]>(kBlock));
                }
                Node& node = (*this)[static_cast<uint32_t>(size_)];
                node.bits = bits;
                node.player = key.player;
                ++size_;
                slots_[at] = tag | size_;
                return std::pair{static_cast<uint32_t>(size_ - 1), true};
            }
            const auto index = static_cast<uint32_t>((slot & kIndexMask) - 1);
            if ((slot & ~kIndexMask) != tag) continue;
            const Node& node = (*this)[index];
            if (same(node, bits, key.player)) return std::pair{index, false};
        }
    }
    // The index of the stored state equal to `key`, if there is one.
    std::optional<uint32_t> find(const Key& key) const {
        if (slots_.empty()) return std::nullopt;
        const Packing::Bits bits = packing_.pack(key);
        const uint64_t half = hashOf(bits, key.player) & kIndexMask;
        const uint64_t tag = half << 32;
        const size_t mask = slots_.size() - 1;
        for (size_t at = half & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots_[at];
            if (slot == 0) return std::nullopt;
            const auto index = static_cast<uint32_t>((slot & kIndexMask) - 1);
            if ((slot & ~kIndexMask) == tag && same((*this)[index], bits, key.player)) return index;
        }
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
        memory_.release(slots_);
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

    bool rehash() {
        const size_t size = std::max<size_t>(1024, slots_.size() * 2);
        if (!memory_.take(size * sizeof(uint64_t))) return false;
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
    const Packing& packing_;
    std::vector<std::unique_ptr<Node[]>> blocks_;
    size_t size_ = 0;
    std::vector<uint64_t> slots_;
};

}  // namespace level
