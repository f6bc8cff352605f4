#pragma once
// Time everywhere in the program is a 64-bit count of PIT input clocks
// (1,193,180 Hz) since the host started. A system-clock tick falls every
// 65,536 clocks, a sound tick every 2,048, so 32 sound ticks make one system
// tick exactly. Milliseconds appear only in printed text.

#include <cstdint>

namespace media {

inline constexpr uint64_t kPitHz = 1'193'180;
inline constexpr uint64_t kClocksPerSystemTick = 65'536;
inline constexpr uint64_t kClocksPerSoundTick = 2'048;
inline constexpr uint64_t kNoDeadline = UINT64_MAX;

// A tone is a divisor of the PIT clock. The speaker is silent for this
// divisor and every smaller one; the music player sets it for rests and when
// it falls quiet.
inline constexpr uint16_t kSilentDivisor = 36;

}  // namespace media
