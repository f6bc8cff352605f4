#pragma once
// The music-string notation: reads a string left to right, changes the
// notation state as it goes and hands over every note or rest the moment it
// is read, before the next character is looked at.

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "media/pit_clock.h"
#include "media/sound/music_types.h"

namespace media {

// Octave-0 divisors of the PIT clock, one per semitone from C. Higher octaves
// shift right, dropping bits, so the octaves are not exact doublings.
inline constexpr std::array<uint16_t, 12> kPitchTable = {
    18078, 17016, 16070, 15225, 14463, 13559, 12761, 12052, 11418, 10847, 10220, 9642,
};
inline constexpr uint16_t kRestDivisor = kSilentDivisor;
inline constexpr int kHighestOctave = 6;

// Sound ticks in 240 s, rounded down: a whole note at `tempo` quarter notes
// per minute lasts kWholeNoteTickBase / tempo ticks.
inline constexpr int kWholeNoteTickBase = 139'825;

// Parses text, updating state and calling queue for each note. Throws
// ServiceError 5 at the first faulty character; whatever was queued and
// changed before it stays.
void parseMusic(std::string_view text, MusicState& state, const std::function<void(const QueuedNote&)>& queue);

}  // namespace media
