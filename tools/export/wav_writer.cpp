#include "tools/export/wav_writer.h"

#include <algorithm>
#include <fstream>

#include "media/sound/square_wave.h"

namespace media {

namespace {

// The first sample that begins at or after the clock.
uint64_t firstSampleAtOrAfter(uint64_t clock, int sampleRate) {
    const unsigned __int128 scaled = static_cast<unsigned __int128>(clock) * static_cast<uint64_t>(sampleRate);
    return static_cast<uint64_t>((scaled + kPitHz - 1) / kPitHz);
}

uint64_t sampleOfTick(uint64_t tick, int sampleRate) {
    return firstSampleAtOrAfter(tick * kClocksPerSoundTick, sampleRate);
}

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::vector<int16_t> renderTones(const std::vector<ToneChange>& tones, uint64_t fromTick, uint64_t toTick,
                                 int sampleRate) {
    std::vector<int16_t> samples;
    if (toTick <= fromTick) return samples;
    const uint64_t first = sampleOfTick(fromTick, sampleRate);
    samples.resize(sampleOfTick(toTick, sampleRate) - first);

    SquareWave wave(sampleRate);
    // The tone in force at fromTick is the last change at or before it.
    auto next = std::upper_bound(tones.begin(), tones.end(), fromTick,
                                 [](uint64_t tick, const ToneChange& c) { return tick < c.tick; });
    if (next != tones.begin()) wave.setDivisor(std::prev(next)->divisor);
    uint64_t at = fromTick;
    while (at < toTick) {
        const uint64_t until = (next != tones.end() && next->tick < toTick) ? next->tick : toTick;
        const uint64_t begin = sampleOfTick(at, sampleRate) - first;
        const uint64_t end = sampleOfTick(until, sampleRate) - first;
        wave.render(samples.data() + begin, end - begin);
        at = until;
        if (next != tones.end() && next->tick == at) {
            wave.setDivisor(next->divisor);
            ++next;
        }
    }
    return samples;
}

std::string wavFileBytes(const std::vector<int16_t>& samples, int sampleRate) {
    constexpr uint32_t kChannels = 1;
    constexpr uint32_t kBitsPerSample = 16;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    putLittleEndian(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLittleEndian(out, 16, 4);  // size of the format block
    putLittleEndian(out, 1, 2);   // PCM
    putLittleEndian(out, kChannels, 2);
    putLittleEndian(out, static_cast<uint32_t>(sampleRate), 4);
    putLittleEndian(out, static_cast<uint32_t>(sampleRate) * kChannels * kBitsPerSample / 8, 4);
    putLittleEndian(out, kChannels * kBitsPerSample / 8, 2);
    putLittleEndian(out, kBitsPerSample, 2);
    out += "data";
    putLittleEndian(out, dataBytes, 4);
    for (int16_t s : samples) putLittleEndian(out, static_cast<uint16_t>(s), 2);
    return out;
}

bool writeWav(const std::filesystem::path& file, const std::vector<ToneChange>& tones, uint64_t fromTick,
              uint64_t toTick) {
    const std::string bytes = wavFileBytes(renderTones(tones, fromTick, toTick));
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace media
