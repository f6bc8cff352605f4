// The desktop host, measured in a private Xvfb server: the audio callback's
// work per buffer, presenting a frame, a key event to its frame on screen,
// and the real `spiel` program's start-up, idle CPU and peak memory.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "hosts/sdl/sdl_host.h"
#include "hosts/sdl/sdl_video.h"
#include "media/framebuffer.h"
#include "media/sound/speaker_stream.h"
#include "tests/support/game_fixture.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

testsupport::XvfbServer& server() {
    static testsupport::XvfbServer instance(1280, 1024);
    return instance;
}

// Points this process at the private server; false if there is none.
bool useServer(benchmark::State& state) {
    if (server().display().empty()) {
        state.SkipWithError(server().problem().c_str());
        return false;
    }
    server().useForSdlInThisProcess();
    return true;
}

media::Framebuffer graphicsFramebuffer(int width, int height) {
    media::Framebuffer fb;
    fb.graphics = true;
    fb.width = width;
    fb.height = height;
    fb.stride = width / 8;
    for (int p = 0; p < 4; ++p) {
        fb.planes[p].resize(static_cast<size_t>(fb.stride) * height);
        for (size_t i = 0; i < fb.planes[p].size(); ++i) fb.planes[p][i] = static_cast<uint8_t>(i * (p + 3) * 37);
    }
    return fb;
}

media::Framebuffer textFramebuffer() {
    media::Framebuffer fb;
    fb.cells.resize(size_t{80} * 25);
    for (size_t i = 0; i < fb.cells.size(); ++i) fb.cells[i] = static_cast<uint16_t>(0x0700 | ('A' + i % 26));
    return fb;
}

struct CountingHandler : media::SoundTickHandler {
    uint64_t ticks = 0;
    media::SpeakerStream* stream = nullptr;
    void onSoundTick() override {
        ++ticks;
        stream->setTone(static_cast<uint16_t>(ticks % 2 ? 2711 : 1355));  // a note change every tick: the worst case
    }
};

void BM_AudioCallbackBuffer(benchmark::State& state) {
    media::SpeakerStream stream;
    CountingHandler handler;
    handler.stream = &stream;
    std::vector<int16_t> buffer(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        stream.fill(buffer.data(), buffer.size(), &handler);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["ticks"] = static_cast<double>(handler.ticks);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AudioCallbackBuffer)->Arg(256)->Arg(512);

// Converting and showing one frame in a 1280x960 window: 640x480 is an exact
// 2x, 320x200 and the 80x25 text screen take the two-step sharp scaling.
void BM_PresentFrame(benchmark::State& state) {
    if (!useServer(state)) return;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        hosts::SdlVideo video;
        std::string error;
        if (!video.open(error)) {
            state.SkipWithError(error.c_str());
        } else {
            const media::Framebuffer fb = state.range(0) == 0   ? textFramebuffer()
                                          : state.range(0) == 1 ? graphicsFramebuffer(320, 200)
                                                                : graphicsFramebuffer(640, 480);
            for (auto _ : state) video.present(fb);
        }
    }
    SDL_Quit();
}
BENCHMARK(BM_PresentFrame)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// From a key event arriving while the screen is at rest to the frame with
// the change presented: the host's share of a move's latency (the game's
// drawing of a move comes on top and is measured by the game benchmarks).
void BM_KeyEventToPresentedFrame(benchmark::State& state) {
    if (!useServer(state)) return;
    std::string error;
    std::unique_ptr<media::Host> host = hosts::createSdlHost(error);
    if (!host) {
        state.SkipWithError(error.c_str());
        return;
    }
    media::Framebuffer fb = graphicsFramebuffer(640, 480);
    host->framebufferChanged(fb);
    host->idle();
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(20ms);  // more than a refresh: the next frame may go at once
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.scancode = SDL_SCANCODE_RIGHT;
        event.key.keysym.sym = SDLK_RIGHT;
        state.ResumeTiming();
        SDL_PushEvent(&event);
        while (!host->keyWaiting()) host->idle();
        benchmark::DoNotOptimize(host->takeKey());
        fb.planes[0][1000] ^= 0xFF;
        ++fb.version;
        host->framebufferChanged(fb);  // presents: the last frame is older than a refresh
    }
    state.counters["refresh_ms"] = 1000.0 / 60.0;
}
BENCHMARK(BM_KeyEventToPresentedFrame)->Unit(benchmark::kMillisecond)->Iterations(50);

// --- the real program ----------------------------------------------------------

double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double peakResidentMiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

// Launch to the window on screen, then 10 s idle in the menu (range 0) or
// in a level (range 1), with CPU as a share of one core.
void BM_SpielIdle(benchmark::State& state) {
    if (!useServer(state)) return;
    testsupport::GameDir dir("3\r\n1\r\n");
    for (auto _ : state) {
        const auto launched = Clock::now();
        testsupport::BackgroundProgram spiel({QR_SPIEL}, dir.path(), {"DISPLAY=" + server().display()});
        const std::optional<std::string> window = server().waitForWindow("Brinkels Quaderrollen", 20s);
        const double toWindow = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
        if (!window) {
            state.SkipWithError("no window");
            return;
        }
        std::this_thread::sleep_for(5s);  // loading, jingle and title are over
        if (state.range(0) == 1) {
            server().sendKeys(*window, {"Return"});
            std::this_thread::sleep_for(3s);  // level tune and drawing are over
        }
        const double before = cpuSeconds(spiel.pid());
        std::this_thread::sleep_for(10s);
        const double used = cpuSeconds(spiel.pid()) - before;
        state.counters["cpu_percent"] = used / 10.0 * 100.0;
        state.counters["launch_to_window_ms"] = toWindow;
        state.counters["peak_rss_mib"] = peakResidentMiB(spiel.pid());
        spiel.signal(SIGTERM);
        spiel.waitForExit(10s);
    }
}
BENCHMARK(BM_SpielIdle)->ArgName("level")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
