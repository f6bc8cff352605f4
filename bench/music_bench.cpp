// Cost of the music player's per-tick update and of synthesising the
// speaker's audio. The audio goal: one second in well under 1 ms of CPU.

#include <benchmark/benchmark.h>

#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/sound/music.h"
#include "media/sound/square_wave.h"
#include "tools/export/wav_writer.h"

namespace {

// A host that does nothing but hand the player's tone to a square wave, so
// that the tick benchmark measures the player's own update.
class BareHost : public media::Host {
public:
    bool keyWaiting() override { return false; }
    media::Keystroke takeKey() override { return {0, 0}; }
    bool breakRequested() override { return false; }
    void clearBreakRequest() override {}
    uint64_t now() override { return 0; }
    void idle() override {}
    void wait(uint64_t) override {}
    void setSoundTickHandler(media::SoundTickHandler*) override {}
    void startSoundTicks() override {}
    void stopSoundTicks() override {}
    void setTone(uint16_t divisor) override { wave.setDivisor(divisor); }
    void lockSound() override {}
    void unlockSound() override {}
    void framebufferChanged(const media::Framebuffer&) override {}

    media::SquareWave wave;
};

// Notes of `noteTicks` ticks, legato; a new note is queued whenever the last
// one has started, so every tick runs with a note in hand.
void runTicks(benchmark::State& state, const char* setup, int noteTicks) {
    BareHost host;
    media::MusicPlayer player(host);
    player.play(setup);
    int sinceQueued = 0;
    for (auto _ : state) {
        player.onSoundTick();
        if (++sinceQueued == noteTicks) {
            player.play("C");
            sinceQueued = 0;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// 4369-tick notes: almost every tick only counts down.
void BM_SoundTickLongNotes(benchmark::State& state) { runTicks(state, "MBT32L1MLC", 4369); }
BENCHMARK(BM_SoundTickLongNotes);

// 8-tick notes, the shortest there are: a tone change every 8th tick, and
// the cost of queueing one note (parsing included) spread over 8 ticks.
void BM_SoundTickShortNotes(benchmark::State& state) { runTicks(state, "MBT255L64MLC", 8); }
BENCHMARK(BM_SoundTickShortNotes);

// The whole game loop for one string on the headless host: parse, queue,
// virtual clock and ticks; items are sound ticks.
void BM_HeadlessFixSound(benchmark::State& state) {
    uint64_t ticks = 0;
    for (auto _ : state) {
        hosts::HeadlessHost host;
        media::MusicPlayer player(host);
        player.play("T255L32mlO3CD<CD>>CD<<CD>>CD<<CD>CD");
        player.waitUntilSilent();
        ticks += host.soundTicksDelivered();
    }
    state.SetItemsProcessed(static_cast<int64_t>(ticks));
}
BENCHMARK(BM_HeadlessFixSound);

// One second of audio at 48 kHz per iteration.
void BM_SquareWaveOneSecond(benchmark::State& state) {
    media::SquareWave wave(48'000);
    wave.setDivisor(static_cast<uint16_t>(state.range(0)));
    std::vector<int16_t> out(48'000);
    for (auto _ : state) {
        // The audio callback's usual block size.
        for (size_t at = 0; at < out.size(); at += 480) wave.render(out.data() + at, 480);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_SquareWaveOneSecond)->Arg(36)->Arg(150)->Arg(1129)->Arg(18078)->Unit(benchmark::kMicrosecond);

// The jingle's 1309 ticks (2.25 s) as WAV samples, from its tone changes.
void BM_RenderJingle(benchmark::State& state) {
    hosts::HeadlessHost host;
    media::MusicPlayer player(host);
    player.play("MBT160O1L8CDEDCDL4ECC");
    player.waitUntilSilent();
    const std::vector<hosts::ToneChange> tones = host.toneChanges();
    const uint64_t end = host.currentSoundTick();
    for (auto _ : state) benchmark::DoNotOptimize(tools::exporting::renderTones(tones, 0, end));
}
BENCHMARK(BM_RenderJingle)->Unit(benchmark::kMicrosecond);

}  // namespace
