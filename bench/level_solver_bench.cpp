// How long the exact solver takes for each shipped level, and for all of
// them, beside the solver it replaced (solver_1_0).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/solver_1_0/solver_1_0.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"

namespace {

game::Board shipped(int n) { return level::readLevelFile(QR_DATA_DIR, "l" + std::to_string(n)); }

void BM_SolveLevel(benchmark::State& state) {
    // Read before the loop, which keeps file access out of the measured time.
    const auto board = shipped(static_cast<int>(state.range(0)));
    level::SolveStats stats;
    size_t moves = 0;
    for (auto _ : state) {
        auto solution = level::solve(board, &stats);
        // Overwritten on each pass, so the counter shows the last solve; 0 also stands for a board
        // without a solution.
        moves = solution ? solution->moves.size() : 0;
        benchmark::DoNotOptimize(solution);
    }
    state.counters["moves"] = static_cast<double>(moves);
    state.counters["states"] = static_cast<double>(stats.statesTaken);
}
// Each n from 1 to 22 becomes a benchmark of its own and arrives as range(0).
BENCHMARK(BM_SolveLevel)->DenseRange(1, 22)->Unit(benchmark::kMillisecond);

// One iteration solves all 22 boards in turn, so the reported time is their sum and the slowest
// levels dominate it.
void BM_SolveAllLevels(benchmark::State& state) {
    std::vector<game::Board> boards;
    for (int n = 1; n <= 22; ++n) boards.push_back(shipped(n));
    for (auto _ : state)
        for (const auto& board : boards) benchmark::DoNotOptimize(level::solve(board));
}
BENCHMARK(BM_SolveAllLevels)->Unit(benchmark::kMillisecond);

void BM_SolveAllLevelsOld(benchmark::State& state) {
    std::vector<game::Board> boards;
    for (int n = 1; n <= 22; ++n) boards.push_back(shipped(n));
    // Same boards and loop as BM_SolveAllLevels; keep the two alike, or their times no longer
    // compare.
    for (auto _ : state)
        for (const auto& board : boards) benchmark::DoNotOptimize(solver_1_0::solve(board));
}
BENCHMARK(BM_SolveAllLevelsOld)->Unit(benchmark::kMillisecond);

}  // namespace
