// The game's own speed: start-up to the title picture, and a whole game of
// every level played from shortest solutions, both on the headless host.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/game.h"
#include "hosts/headless/headless_host.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t clocksOf(uint64_t ms) { return ms * media::kPitHz / 1000; }

bool hasGameData(const fs::path& dir) { return fs::exists(dir / "logx") && fs::exists(dir / "levnum"); }

// A directory that holds the pictures and a silent "levnum": the real data's
// pictures when there are any, else plain ones of the same sizes.
const fs::path& startUpDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("game_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        const fs::path data = QR_DATA_DIR;
        for (const char* name :
             {"mauer", "item", "boden", "weser", "kiste", "abstp", "logx", "menu", "winner", "bar"}) {
            if (fs::exists(data / name)) {
                fs::copy_file(data / name, d / name, fs::copy_options::overwrite_existing);
                continue;
            }
            const bool screen =
                std::string(name) == "logx" || std::string(name) == "menu" || std::string(name) == "winner";
            const size_t count = screen ? 17501 : std::string(name) == "bar" ? 6001 : 501;
            const int w = screen ? 320 : std::string(name) == "bar" ? 560 : 40;
            const int h = screen ? 200 : 40;
            std::ofstream out(d / name, std::ios::binary);
            out << w << "\r\n" << h << "\r\n";
            for (size_t i = 2; i < count; ++i) out << (i % 3 ? "-1\r\n" : "21845\r\n");
        }
        std::ofstream(d / "levnum", std::ios::binary) << "22\r\n0\r\n";
        return d;
    }();
    return dir;
}

// Loading, the screen switches and the title picture; the run is cut at the
// title's pause, the first moment the game waits.
void BM_StartUpToTitle(benchmark::State& state) {
    const fs::path& dir = startUpDir();
    for (auto _ : state) {
        hosts::HeadlessHost host;
        host.setTimeLimit(1);
        const game::GameEnd end = game::runGame(host, dir);
        if (end.exitCode != 124 || !end.finalScreen.graphics) state.SkipWithError("the run did not reach the title");
        benchmark::DoNotOptimize(end.finalScreen.version);
    }
}
BENCHMARK(BM_StartUpToTitle)->Unit(benchmark::kMillisecond);

media::Keystroke arrow(char move) {
    switch (move) {
        case 'L': return {0, 0x4B};
        case 'R': return {0, 0x4D};
        case 'U': return {0, 0x48};
        default: return {0, 0x50};
    }
}

// Shortest solutions of l1, l2, ... as far as the data goes; empty when the
// data or a solution is missing.
const std::vector<std::string>& solutions() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> moves;
        const fs::path data = QR_DATA_DIR;
        if (!hasGameData(data)) return moves;
        for (int n = 1; fs::exists(data / ("l" + std::to_string(n))); ++n) {
            const std::optional<level::Solution> s = level::solve(level::readLevelFile(data, "l" + std::to_string(n)));
            if (!s) return std::vector<std::string>{};
            moves.push_back(s->moves);
        }
        return moves;
    }();
    return all;
}

// New game at 3.2 s, then each level's moves 80 ms apart, with time for the
// level-end pause and the next level's tune in between, and a key on the
// victory picture.
void scheduleGame(hosts::HeadlessHost& host, const std::vector<std::string>& levels) {
    uint64_t ms = 3200;
    host.typeKey(clocksOf(ms), {13, 0x1C});
    ms += 400;
    for (const std::string& moves : levels) {
        for (char m : moves) {
            host.typeKey(clocksOf(ms), arrow(m));
            ms += 80;
        }
        ms += 1600;
    }
    host.typeKey(clocksOf(ms + 3000), {32, 0x39});
}

void BM_WholeGameFromSolutions(benchmark::State& state) {
    const auto& levels = solutions();
    if (levels.empty()) {
        state.SkipWithError("no level data or no solution");
        return;
    }
    for (auto _ : state) {
        hosts::HeadlessHost host;
        scheduleGame(host, levels);
        host.setTimeLimit(clocksOf(3'600'000));
        const game::GameEnd end = game::runGame(host, QR_DATA_DIR);
        if (end.exitCode != 0) state.SkipWithError(("the game ended with " + std::to_string(end.exitCode)).c_str());
    }
    state.counters["levels"] = static_cast<double>(levels.size());
}
BENCHMARK(BM_WholeGameFromSolutions)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
