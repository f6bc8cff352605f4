// The level editor's speed where a maker feels it: the verdict after an
// edit for each shipped level (the search's child process included), and
// the editor's own drawing of a frame after an edit, idle and while a hard
// level is searched beside it.

#include <benchmark/benchmark.h>

#include <string>

#include "editor/editor_screen.h"
#include "editor/level_draft.h"
#include "editor/verdict_search.h"
#include "game/game_state.h"
#include "hosts/headless/headless_host.h"
#include "tools/level/level_file.h"

namespace {

game::Board shipped(int n) { return level::readLevelFile(QR_DATA_DIR, "l" + std::to_string(n)); }

// Edit to verdict: a new board started, waited for until decided.
void BM_VerdictAfterEdit(benchmark::State& state) {
    const game::Board board = shipped(static_cast<int>(state.range(0)));
    const auto search = editor::makeVerdictSearch();
    for (auto _ : state) {
        search->start(board);
        search->step(editor::VerdictSearch::kUntilDecided);
        if (search->result().kind != editor::Verdict::Kind::Solvable) state.SkipWithError("not solvable");
    }
}
BENCHMARK(BM_VerdictAfterEdit)->DenseRange(1, 22)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten boxes in an open room, their targets along two walls: the search
// fills its tables for seconds without a verdict.
game::Board hardBoard() {
    std::string error;
    return *level::parseLevelDrawing(
        "##############\n#@ . . . . . #\n#            #\n#  $ $ $ $ $ #\n"
        "#            #\n#  $ $ $ $ $ #\n#  . . . . . #\n##############\n",
        error);
}

// One cell changed and the frame drawn, as after a key: range(0) 1 runs a
// hard search beside it.
void BM_FrameAfterEdit(benchmark::State& state) {
    hosts::HeadlessHost host;
    game::Game g(host, QR_DATA_DIR);
    game::loadPictures(g);
    g.screen.setScreen(12);
    editor::EditorScreen screen(g);
    game::LevelCodes codes = game::readLevelCodes(g.files, "l22");
    editor::EditorScreen::Frame frame;
    frame.codes = &codes;
    screen.draw(frame);
    const auto search = editor::makeVerdictSearch();
    if (state.range(0) == 1) search->start(hardBoard());
    const size_t cell = editor::codeIndex(game::Cell{5, 5});
    for (auto _ : state) {
        codes[cell] = codes[cell] == 0 ? 3 : 0;
        frame.lines[static_cast<size_t>(editor::Line::Verdict)] = codes[cell] == 0 ? "a" : "b";
        screen.draw(frame);
    }
}
BENCHMARK(BM_FrameAfterEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
