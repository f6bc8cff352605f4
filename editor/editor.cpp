// The editor's loop: one pass takes what the keyboard and the pointer
// brought, keeps the verdict in step with the board and draws what changed;
// it waits only when nothing is left to do.

#include "editor/editor.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "editor/editor_screen.h"
#include "editor/level_draft.h"
#include "editor/level_store.h"
#include "editor/status_texts.h"
#include "editor/verdict_search.h"
#include "game/game_state.h"
#include "media/input/break_request.h"
#include "media/service_error.h"
#include "tools/level/moves.h"

namespace editor {

namespace {

using game::Cell;
using game::code;
using game::TileCode;
namespace keys = media::keys;

const std::string kCtrlY = keys::chr(25);
const std::string kCtrlZ = keys::chr(26);
const std::string kPageUp = std::string("\0\x49", 2);
const std::string kPageDown = std::string("\0\x51", 2);
const std::string kF2 = std::string("\0\x3c", 2);
const std::string kF8 = std::string("\0\x42", 2);
const std::string kF9 = std::string("\0\x43", 2);
const std::string kSpace = " ";

// While the search has not decided, each pass of the loop gives it this
// much time and then only looks for keys and clicks, without waiting: a key
// waits for at most the rest of one slice, which the search overruns by a
// fraction of a millisecond, and the pass around it costs some tens of
// microseconds, so the search keeps nearly all of the core.
constexpr std::chrono::milliseconds kVerdictSlice{1};
// The shown solution moves five times a second.
constexpr uint64_t kSolutionMoveClocks = media::kPitHz / 5;
constexpr int kBreakExitCode = 255;

// What a key that leaves the board is to do once the maker has agreed.
enum class Leave { Nothing, Editor, PreviousLevel, NextLevel };

class Editor {
public:
    Editor(game::Game& g, const EditorOptions& options)
        : g_(g), options_(options), screen_(g), search_(makeVerdictSearch()), draft_(emptyLevel()) {}

    void run() {
        levelCount_ = static_cast<int>(std::lround(g_.state.levelCount));
        last_ = lastLevel(g_.files.directory(), levelCount_);
        g_.host.wantPointer();
        // A frame is drawn cell by cell, the cursor over its cell: shown as
        // it goes, the first of those draws would hold back the rest by a
        // refresh, or would show a cell without its cursor.
        g_.host.presentWholeFrames();
        if (options_.draft) {
            open(last_ + 1);
            draft_.begin();
            for (int k = 0; k < game::kLevelCells; ++k) {
                draft_.put(game::levelCell(k), (*options_.draft)[static_cast<size_t>(k)]);
            }
            draft_.end();
        } else {
            open(1);
        }
        while (!done_) pass();
    }

private:
    void pass() {
        // Right after a key or a click the search waits: the frame showing
        // it comes first, so the search never delays what the maker sees.
        keepVerdictInStep(!inputTaken_);
        drawFrame();
        // The keys first, all of them, then the pointer: the two come in
        // queues of their own, and a key typed together with a click (as a
        // script does) is meant to come first.
        bool worked = false;
        while (!done_ && g_.host.keyWaiting()) {
            onKey(g_.keyboard.pollKey());
            worked = true;
        }
        media::PointerEvent event;
        while (!done_ && g_.host.takePointerEvent(event)) {
            onPointer(event);
            worked = true;
        }
        inputTaken_ = worked;
        if (worked || done_) return;
        if (verdict_.kind == Verdict::Kind::Thinking) {
            g_.host.wait(g_.host.now());
        } else {
            g_.host.idle();
        }
    }

    // --- the verdict -------------------------------------------------------

    void keepVerdictInStep(bool maySearch) {
        if (searched_ != draft_.codes()) {
            searched_ = draft_.codes();
            board_ = game::boardOf(draft_.codes());
            facts_ = boardFacts(board_);
            traced_ = false;
            verdict_ = facts_.searchable() ? Verdict{} : Verdict{Verdict::Kind::Undecided, {}, 0};
            restartPending_ = true;
        }
        // Giving up a search frees its tables, which can take longer than a
        // frame: so the search for a new board starts a pass later, after
        // the frame that shows the edit.
        if (restartPending_ && (maySearch || options_.waitForVerdict)) {
            restartPending_ = false;
            if (facts_.searchable()) {
                search_->start(board_);
            } else {
                search_->cancel();
            }
        }
        if (verdict_.kind == Verdict::Kind::Thinking && !restartPending_) {
            if (options_.waitForVerdict) {
                search_->step(VerdictSearch::kUntilDecided);
            } else if (maySearch) {
                search_->step(kVerdictSlice);
            }
            verdict_ = search_->result();
        }
        if (!traced_ && verdict_.kind != Verdict::Kind::Thinking) {
            traced_ = true;
            if (g_.host.tracing()) g_.host.trace(verdictTrace(verdict_));
        }
    }

    // --- drawing -----------------------------------------------------------

    void drawFrame() {
        EditorScreen::Frame frame;
        frame.codes = &draft_.codes();
        frame.cursor = cursor_;
        frame.chosen = chosen_;
        auto line = [&frame](Line l) -> std::string& { return frame.lines[static_cast<size_t>(l)]; };
        line(Line::Title) = texts::title(level_, level_ > last_, draft_.unsaved());
        if (!options_.fromLauncher) line(Line::Note) = texts::unreachedNote(level_, levelCount_);
        line(Line::Facts) = texts::facts(facts_);
        line(Line::Verdict) = texts::verdict(verdict_, facts_);
        line(Line::Help1) = texts::help(1);
        line(Line::Help2) = texts::help(2);
        line(Line::Help3) = texts::help(3);
        line(Line::Message) = message_;
        screen_.draw(frame);
    }

    // --- levels ------------------------------------------------------------

    void open(int number) {
        endStroke();
        level_ = number;
        message_.clear();
        int error = 0;
        std::optional<game::LevelCodes> codes;
        if (number <= last_) {
            codes = readLevel(g_.files, number, error);
            if (!codes) message_ = texts::unreadable(number, error);
        }
        draft_ = LevelDraft(codes ? *codes : emptyLevel());
        cursor_ = game::kStart;
    }

    void save() {
        endStroke();
        std::string reason;
        if (!saveLevel(g_.files.directory(), level_, draft_.codes(), reason)) {
            message_ = texts::notSaved(level_, reason);
            std::cerr << "baukasten: cannot save " << game::levelFileName(level_) << ": " << reason << '\n';
            return;
        }
        draft_.markSaved();
        if (level_ > last_) last_ = level_;
        message_ = texts::saved(level_);
        if (g_.host.tracing()) g_.host.trace("saved " + game::levelFileName(level_));
        if (options_.saved) options_.saved(level_);
    }

    // Keys that leave the board ask first while it holds unsaved changes.
    void leave(Leave where) {
        if (draft_.unsaved()) {
            asking_ = where;
            message_ = texts::askDiscard(level_);
            return;
        }
        go(where);
    }

    void go(Leave where) {
        switch (where) {
            case Leave::Nothing: break;
            case Leave::Editor: done_ = true; break;
            case Leave::PreviousLevel: open(level_ - 1); break;
            case Leave::NextLevel: open(level_ + 1); break;
        }
    }

    // --- keys --------------------------------------------------------------

    void onKey(const std::string& key) {
        if (asking_ != Leave::Nothing) {
            const Leave where = asking_;
            asking_ = Leave::Nothing;
            message_.clear();
            if (key == "j" || key == "J") go(where);
            return;
        }
        message_.clear();
        if (key == keys::kLeft) moveCursor(-1, 0);
        if (key == keys::kRight) moveCursor(1, 0);
        if (key == keys::kUp) moveCursor(0, -1);
        if (key == keys::kDown) moveCursor(0, 1);
        if (key.size() == 1 && key[0] >= '0' && key[0] <= '4') {
            chosen_ = static_cast<int16_t>(key[0] - '0');
            put(cursor_, chosen_);
        }
        if (key == kSpace) put(cursor_, chosen_);
        if (key == kCtrlZ) {
            endStroke();
            if (!draft_.undo()) message_ = texts::nothingToUndo();
        }
        if (key == kCtrlY) {
            endStroke();
            if (!draft_.redo()) message_ = texts::nothingToRedo();
        }
        if (key == kPageUp && level_ > 1) leave(Leave::PreviousLevel);
        if (key == kPageDown && level_ <= last_) leave(Leave::NextLevel);
        if (key == kF2) save();
        if (key == kF8) showSolution();
        if (key == kF9) play();
        if (key == keys::kEscape) leave(Leave::Editor);
    }

    void moveCursor(int dx, int dy) {
        const Cell next = cursor_ + game::Step{dx, dy};
        if (onLevel(next)) cursor_ = next;
    }

    void put(Cell cell, int16_t tile) {
        if (!LevelDraft::allowed(cell, tile)) {
            message_ = texts::startTakesOnlyWalkable();
            return;
        }
        draft_.put(cell, tile);
    }

    // --- the pointer -------------------------------------------------------

    void onPointer(const media::PointerEvent& e) {
        using Kind = media::PointerEvent::Kind;
        const std::optional<Cell> cell = cellAt(e.x, e.y);
        if (e.kind == Kind::Press && asking_ == Leave::Nothing && !stroke_) {
            if (cell) {
                message_.clear();
                stroke_ = Stroke{e.button, e.button == media::PointerButton::Right ? code(TileCode::Floor) : chosen_,
                                 std::nullopt};
                draft_.begin();
                paintTo(cell);
            } else if (const std::optional<int16_t> tile = stripTileAt(e.x, e.y);
                       tile && e.button == media::PointerButton::Left) {
                chosen_ = *tile;
            }
            return;
        }
        if (!stroke_) return;
        paintTo(cell);
        if (e.kind == Kind::Release && e.button == stroke_->button) endStroke();
    }

    // Paints every cell on the straight line from the stroke's last cell to
    // `cell`, so a fast pointer leaves no gaps; off the board the line starts
    // anew where the pointer comes back.
    void paintTo(std::optional<Cell> cell) {
        if (!cell) {
            stroke_->last.reset();
            return;
        }
        const Cell from = stroke_->last.value_or(*cell);
        const int dx = cell->column - from.column;
        const int dy = cell->row - from.row;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        for (int i = 0; i <= steps; ++i) {
            const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
            const Cell c{from.column + static_cast<int>(std::lround(dx * t)),
                         from.row + static_cast<int>(std::lround(dy * t))};
            put(c, stroke_->tile);
        }
        stroke_->last = *cell;
        cursor_ = *cell;
    }

    void endStroke() {
        if (!stroke_) return;
        stroke_.reset();
        draft_.end();
    }

    // --- the game's play ---------------------------------------------------

    // The level as the game starts it, on a board whose edge cells hold
    // Floor as at the game's start.
    void prepareGame() {
        endStroke();
        game::GameState& s = g_.state;
        s.level = static_cast<float>(level_);
        s.continuesUsed = 0;
        s.board = game::Board{};
        g_.screen.clearScreen();
    }

    void play() {
        prepareGame();
        try {
            const game::LevelExit end = game::playLevelInPlace(g_, draft_.codes());
            message_ = texts::playEnded(end == game::LevelExit::Completed);
        } catch (const media::ServiceError& e) {
            // A board that lets the player off its edge ends the game with
            // error 9; here it only ends the play.
            message_ = texts::playFailed(e.number);
        }
        screen_.invalidate();
    }

    void showSolution() {
        if (verdict_.kind != Verdict::Kind::Solvable) {
            message_ = texts::noSolutionKnown(verdict_);
            return;
        }
        prepareGame();
        game::openLevelFrom(g_, draft_.codes());
        bool stopped = false;
        for (const char letter : verdict_.solution) {
            if (!pauseUnlessKey(kSolutionMoveClocks)) {
                stopped = true;
                break;
            }
            for (const level::Direction d : level::kDirections) {
                if (level::letterOf(d) != letter) continue;
                const game::Step step = level::stepOf(d);
                game::tryMove(g_, step.dx, step.dy);
            }
        }
        // The finished board stays a moment before the editor comes back.
        if (!stopped) stopped = !pauseUnlessKey(5 * kSolutionMoveClocks);
        if (stopped) message_ = texts::solutionStopped();
        screen_.invalidate();
    }

    // Waits `clocks`; false, with the key taken, if one comes first.
    bool pauseUnlessKey(uint64_t clocks) {
        const uint64_t until = g_.host.now() + clocks;
        for (;;) {
            if (g_.host.keyWaiting()) {
                g_.keyboard.pollKey();
                return false;
            }
            if (g_.host.now() >= until) return true;
            g_.host.wait(until);
        }
    }

    struct Stroke {
        media::PointerButton button;
        int16_t tile;
        std::optional<Cell> last;
    };

    game::Game& g_;
    EditorOptions options_;
    EditorScreen screen_;
    std::unique_ptr<VerdictSearch> search_;
    int levelCount_ = 0;
    int last_ = 0;
    int level_ = 1;
    LevelDraft draft_;
    Cell cursor_ = game::kStart;
    int16_t chosen_ = code(TileCode::Wall);
    std::optional<Stroke> stroke_;
    Leave asking_ = Leave::Nothing;
    std::string message_;
    bool done_ = false;
    bool inputTaken_ = false;  // the last pass took a key or a click

    std::optional<game::LevelCodes> searched_;
    game::Board board_;  // the board of searched_
    bool restartPending_ = false;
    BoardFacts facts_;
    Verdict verdict_;
    bool traced_ = false;
};

// The file behind an error of start-up, as the game names it.
std::string fileProblem(const media::NumericFiles& files, int number) {
    const auto& failure = files.lastFailure();
    if (!failure || failure->number != number) return {};
    std::error_code ignored;
    const std::filesystem::path dir = std::filesystem::absolute(files.directory(), ignored).lexically_normal();
    return std::string(failure->opening ? "cannot open \"" : "cannot read \"") + failure->name + "\" in " +
           dir.string() + ": " + failure->reason;
}

}  // namespace

game::GameEnd runEditor(media::Host& host, const std::filesystem::path& dir, const EditorOptions& options) {
    game::GameEnd end;
    std::unique_ptr<game::Game> g;
    try {
        g = std::make_unique<game::Game>(host, dir);
        try {
            game::loadPictures(*g);
            game::readSettings(*g);
            g->screen.setScreen(12);
            Editor(*g, options).run();
        } catch (const media::ServiceError& e) {
            end.exitCode = e.number;
            end.fileProblem = fileProblem(g->files, e.number);
        } catch (const media::BreakExit&) {
            g->music.waitUntilSilent();
            end.exitCode = kBreakExitCode;
        }
    } catch (const media::HostShutdown& shutdown) {
        end.exitCode = shutdown.exitCode;
    }
    try {
        if (host.tracing()) host.trace("exit " + std::to_string(end.exitCode));
    } catch (const media::HostShutdown&) {
    }
    if (g) end.finalScreen = g->screen.framebuffer();
    return end;
}

}  // namespace editor
