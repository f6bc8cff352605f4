#pragma once
// The speaker as a stream of audio samples, with the sound ticks counted in
// the same stream: every sample adds 1,193,180 to an integer accumulator and
// a sound tick falls each time it passes 2,048 x the sample rate, so the
// ticks keep exact step with the samples however long the program runs.
// Hosts with an audio clock (a device's callback, a browser's audio context)
// take their sound ticks from it.

#include <cstddef>
#include <cstdint>

#include "media/host.h"
#include "media/sound/square_wave.h"

namespace media {

class SpeakerStream {
public:
    static constexpr int kSampleRate = 48'000;  // unless the audio side asks for another

    explicit SpeakerStream(int sampleRate = kSampleRate);

    // Fills out with the next samples. At each sound tick the handler (when
    // not null) is called; a tone it sets sounds from the first sample that
    // begins at or after the tick.
    void fill(int16_t* out, size_t count, SoundTickHandler* handler);
    void setTone(uint16_t divisor) { wave_.setDivisor(divisor); }

    int sampleRate() const { return sampleRate_; }
    uint64_t ticks() const { return ticks_; }
    uint64_t samples() const { return samples_; }
    // Samples up to and including the one in which the next tick falls.
    size_t samplesToNextTick() const;

private:
    int sampleRate_;
    uint64_t tickThreshold_;  // PIT clocks x sample rate in one sound tick
    SquareWave wave_;
    uint64_t accumulator_ = 0;  // PIT clocks x sample rate since the last tick
    uint64_t ticks_ = 0;
    uint64_t samples_ = 0;
};

}  // namespace media
