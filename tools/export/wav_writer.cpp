/*
 * Renders a list of tone changes over a range of sound ticks into 16-bit samples and lays them out
 * as a mono PCM WAV file. writeWav first asks wavHolds whether the range fits, then renders
 * everything, then writes the header and the samples piece by piece; wavFileBytes builds the same
 * layout in memory. Buffer size, tone boundaries and the fit check all go through sampleOfTick, so
 * they agree to the sample.
 */
#include "tools/export/wav_writer.h"

#include <algorithm>
#include <fstream>

#include "media/sound/square_wave.h"

namespace tools::exporting {

namespace {

// The first sample that begins at or after the clock.
uint64_t firstSampleAtOrAfter(uint64_t clock, int sampleRate) {
    // The product is taken in 128 bits because a late clock times the rate can exceed 64. Adding
    // kPitHz - 1 before dividing rounds up: an exact multiple stays, any remainder moves to the
    // next sample.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(clock) * static_cast<uint64_t>(sampleRate);
    return static_cast<uint64_t>((scaled + media::kPitHz - 1) / media::kPitHz);
}

// Counts from tick 0, not from the start of a range, so rounding never adds up over a long run.
uint64_t sampleOfTick(uint64_t tick, int sampleRate) {
    return firstSampleAtOrAfter(tick * media::kClocksPerSoundTick, sampleRate);
}

// Lowest byte first: 0x0204 in 2 bytes gives 04 02. bytes may be at most 4, the width of value.
void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::vector<int16_t> renderTones(const std::vector<hosts::ToneChange>& tones, uint64_t fromTick, uint64_t toTick,
                                 int sampleRate) {
    std::vector<int16_t> samples;
    if (toTick <= fromTick) return samples;
    // Both ends are rounded before subtracting, so ranges [a, b) and [b, c) rendered apart meet
    // without a gap or a shared sample.
    const uint64_t first = sampleOfTick(fromTick, sampleRate);
    samples.resize(sampleOfTick(toTick, sampleRate) - first);

    media::SquareWave wave(sampleRate);
    // The tone in force at fromTick is the last change at or before it.
    auto next = std::upper_bound(tones.begin(), tones.end(), fromTick,
                                 [](uint64_t tick, const hosts::ToneChange& c) { return tick < c.tick; });
    // tones must be sorted by tick for the search. With changes at 5 and 9 and fromTick 7, next is
    // the change at 9 and the one at 5 sets the divisor.
    if (next != tones.begin()) wave.setDivisor(std::prev(next)->divisor);
    uint64_t at = fromTick;
    while (at < toTick) {
        // Each round renders up to the next change or the end. For changes at 5 and 9 and ticks
        // [7, 12), that is 7 to 9 with the first tone, then 9 to 12 with the second.
        const uint64_t until = (next != tones.end() && next->tick < toTick) ? next->tick : toTick;
        const uint64_t begin = sampleOfTick(at, sampleRate) - first;
        const uint64_t end = sampleOfTick(until, sampleRate) - first;
        wave.render(samples.data() + begin, end - begin);
        at = until;
        // One change is taken per round. A second one at the same tick gives a round of zero
        // samples, so the last of them wins.
        if (next != tones.end() && next->tick == at) {
            wave.setDivisor(next->divisor);
            ++next;
        }
    }
    return samples;
}

namespace {

// The 44 bytes before the samples.
std::string wavHeader(size_t sampleCount, int sampleRate) {
    constexpr uint32_t kChannels = 1;
    constexpr uint32_t kBitsPerSample = 16;
    // The count must be at most kWavMostSamples for the 32-bit sizes to hold; writeWav makes sure
    // through wavHolds.
    const auto dataBytes = static_cast<uint32_t>(sampleCount * sizeof(int16_t));
    std::string out;
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);  // size of the format block
    putLittleEndian(out, 1, 2);   // PCM
    putLittleEndian(out, kChannels, 2);
    putLittleEndian(out, static_cast<uint32_t>(sampleRate), 4);
    // Bytes per second: 48000 * 1 * 16 / 8 = 96000.
    putLittleEndian(out, static_cast<uint32_t>(sampleRate) * kChannels * kBitsPerSample / 8, 4);
    putLittleEndian(out, kChannels * kBitsPerSample / 8, 2);
    putLittleEndian(out, kBitsPerSample, 2);
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    return out;
}

// Samples from `from` on, at most `count` of them, low byte first.
std::string sampleBytes(const std::vector<int16_t>& samples, size_t from, size_t count) {
    std::string out;
    const size_t end = std::min(samples.size(), from + count);
    out.reserve(2 * (end - from));
    // Negative samples go out as two's complement: -2 becomes FE FF.
    for (size_t i = from; i < end; ++i) putLittleEndian(out, static_cast<uint16_t>(samples[i]), 2);
    return out;
}

}  // namespace

std::string wavFileBytes(const std::vector<int16_t>& samples, int sampleRate) {
    return wavHeader(samples.size(), sampleRate) + sampleBytes(samples, 0, samples.size());
}

bool wavHolds(uint64_t fromTick, uint64_t toTick, int sampleRate) {
    if (toTick <= fromTick) return true;
    // The same difference that sizes the buffer in renderTones, found without rendering.
    return sampleOfTick(toTick, sampleRate) - sampleOfTick(fromTick, sampleRate) <= kWavMostSamples;
}

bool writeWav(const std::filesystem::path& file, const std::vector<hosts::ToneChange>& tones, uint64_t fromTick,
              uint64_t toTick) {
    // Refusing comes before the file is opened, so a file already there keeps its content.
    if (!wavHolds(fromTick, toTick)) return false;
    const std::vector<int16_t> samples = renderTones(tones, fromTick, toTick);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // In pieces, so that a long run's sound is not held twice in memory.
    constexpr size_t kPiece = size_t{1} << 20;
    const std::string header = wavHeader(samples.size(), kWavSampleRate);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    for (size_t from = 0; from < samples.size() && out; from += kPiece) {
        const std::string piece = sampleBytes(samples, from, kPiece);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    // Closing flushes what is still buffered and marks the stream if that fails, so the result
    // below covers the last bytes too.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace tools::exporting
