#pragma once
// The BIOS keyboard buffer every host types into: 15 keystrokes, first in
// first out, and one typed into a full buffer is lost, as on the PC.

#include <cstddef>
#include <deque>

#include "media/host.h"

namespace media {

class KeyBuffer {
public:
    static constexpr size_t kCapacity = 15;

    // False when the buffer was full and the keystroke is dropped.
    bool push(Keystroke key);
    // The oldest keystroke, or {0, 0} when there is none.
    Keystroke take();
    bool empty() const { return keys_.empty(); }
    size_t size() const { return keys_.size(); }

private:
    std::deque<Keystroke> keys_;
};

}  // namespace media
