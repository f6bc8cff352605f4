#pragma once
// What the music-string parser, the note queue and the player share: the
// notation state that persists from string to string, and one parsed note.

#include <cstdint>

namespace media {

enum class Articulation { Normal, Legato, Staccato };

struct MusicState {
    bool background = false;
    int octave = 4;
    int defaultLength = 4;
    int tempo = 120;
    uint16_t wholeNoteTicks = 1165;
    Articulation articulation = Articulation::Normal;
};

struct QueuedNote {
    uint16_t divisor;  // kSilentDivisor for a rest
    uint16_t soundTicks;
    uint16_t silentTicks;
};

}  // namespace media
