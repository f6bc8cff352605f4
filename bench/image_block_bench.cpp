// putImage against memcpy of the same number of bytes: a full 320 x 200
// picture and a 40 x 40 tile at an x off the byte grid.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/display/image_block.h"
#include "media/display/screen.h"

namespace {

media::ImageBlock patternBlock(int width, int height) {
    std::vector<uint8_t> colours(static_cast<size_t>(width) * height);
    // Neighbouring pixels differ because the step of 5 shares no factor with 16, and i / 7 shifts
    // the run, so all four planes hold mixed bits.
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>((i * 5 + i / 7) % 16);
    return media::ImageBlock{"bench", media::encodeImageBlock(width, height, colours)};
}

size_t pixelBytes(const media::ImageBlock& block) {
    // Four planes, each row rounded up to whole bytes: a 40 x 40 tile gives 4 * 40 * ((40 - 1) / 8
    // + 1) = 800.
    return 4 * static_cast<size_t>(block.values[1]) * ((block.values[0] - 1) / 8 + 1);
}

void putLoop(benchmark::State& state, int mode, int width, int height, double x, double y) {
    hosts::HeadlessHost host;
    media::Screen screen(host);
    screen.setScreen(mode);
    // Encoded before the loop, so that only putImage is timed.
    const media::ImageBlock block = patternBlock(width, height);
    for (auto _ : state) {
        media::putImage(screen, x, y, block, media::PutAction::Copy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixelBytes(block)));
}

void memcpyLoop(benchmark::State& state, size_t bytes) {
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Lets the pointer escape, so that ClobberMemory makes the copied bytes count as read;
        // otherwise the compiler could drop the memcpy.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// For reference: the tile's bytes copied one plane row (5 bytes) at a time
// into screen rows, the shape of the work putImage does.
void BM_MemcpyTileByPlaneRows(benchmark::State& state) {
    std::vector<uint8_t> from(800, 0x5A), to(size_t{4} * 640 / 8 * 480);
    for (auto _ : state) {
        for (size_t row = 0; row < 160; ++row) {
            std::memcpy(to.data() + (row % 4) * 38400 + (45 + row / 4) * 80 + 1, from.data() + row * 5, 5);
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 800));
}

void BM_PutImageCopyFullScreen(benchmark::State& state) { putLoop(state, 7, 320, 200, 0, 0); }
void BM_MemcpyFullScreenBytes(benchmark::State& state) { memcpyLoop(state, size_t{4} * 200 * 40); }
// x = 13 starts 5 bits into byte 1, so the 40 pixels touch six bytes of a plane row, not five.
void BM_PutImageCopyTileUnaligned(benchmark::State& state) { putLoop(state, 12, 40, 40, 13, 45); }
// Must equal pixelBytes of the 40 x 40 block, or the two throughputs compare different amounts of
// work.
void BM_MemcpyTileBytes(benchmark::State& state) { memcpyLoop(state, size_t{4} * 40 * 5); }

BENCHMARK(BM_PutImageCopyFullScreen);
BENCHMARK(BM_MemcpyFullScreenBytes);
BENCHMARK(BM_PutImageCopyTileUnaligned);
BENCHMARK(BM_MemcpyTileBytes);
BENCHMARK(BM_MemcpyTileByPlaneRows);

}  // namespace
