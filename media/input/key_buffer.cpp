/*
 * Keeps keystrokes in arrival order, refusing new ones when full.
 */
#include "media/input/key_buffer.h"

namespace media {

bool KeyBuffer::push(Keystroke key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(key);
    return true;
}

Keystroke KeyBuffer::take() {
    // Calling front() on an empty deque is undefined.
    if (keys_.empty()) return {0, 0};
    const Keystroke key = keys_.front();
    keys_.pop_front();
    return key;
}

}  // namespace media
