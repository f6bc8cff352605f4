#pragma once
// The notes waiting behind the one that plays: a fixed two-place FIFO. With
// a fixed array the queue can never fail to be had.

#include <array>
#include <cstddef>

#include "media/sound/music_types.h"

namespace media {

class NoteQueue {
public:
    static constexpr size_t kCapacity = 2;

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    size_t size() const { return count_; }
    void clear() { count_ = 0; }

    // Only when not full.
    void push(const QueuedNote& note) { notes_[(head_ + count_++) % kCapacity] = note; }
    // Only when not empty.
    QueuedNote pop() {
        const QueuedNote note = notes_[head_];
        head_ = (head_ + 1) % kCapacity;
        --count_;
        return note;
    }

private:
    std::array<QueuedNote, kCapacity> notes_{};
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace media
