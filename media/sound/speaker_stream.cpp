/*
 * Renders the square wave in runs that end where a sound tick falls, so a tone set by the handler
 * starts with the next run.
 */
#include "media/sound/speaker_stream.h"

#include <algorithm>

namespace media {

SpeakerStream::SpeakerStream(int sampleRate)
    : sampleRate_(sampleRate),
      tickThreshold_(kClocksPerSoundTick * static_cast<uint64_t>(sampleRate)),
      wave_(sampleRate) {}

size_t SpeakerStream::samplesToNextTick() const {
    const uint64_t missing = tickThreshold_ - accumulator_;
    // Rounded up so that the run reaches the tick: at 48,000 the first takes 83 samples, the
    // second 82 because the excess is carried over.
    return static_cast<size_t>((missing + kPitHz - 1) / kPitHz);
}

void SpeakerStream::fill(int16_t* out, size_t count, SoundTickHandler* handler) {
    while (count > 0) {
        const size_t untilTick = samplesToNextTick();
        const size_t n = std::min(count, untilTick);
        wave_.render(out, n);
        out += n;
        count -= n;
        samples_ += n;
        accumulator_ += n * kPitHz;
        if (accumulator_ >= tickThreshold_) {
            accumulator_ -= tickThreshold_;
            ++ticks_;
            if (handler) handler->onSoundTick();
        }
    }
}

}  // namespace media
