#pragma once
// The editor's picture on the 640 x 480 screen, in the game's look: the
// board where the game draws it, a cell cursor, the strip of the five tiles,
// and lines of text. Only what changed since the last frame is drawn again.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/board.h"
#include "game/game_state.h"
#include "media/display/image_block.h"

namespace editor {

// The strip's five tiles, one for each code 0..4, and where they lie.
inline constexpr int kStripTiles = 5;
inline constexpr int kStripY = 403;
constexpr int stripX(int code) { return 48 + 48 * code; }

// The cell under a pixel of the board, or nothing off the level's cells.
std::optional<game::Cell> cellAt(int x, int y);
// The code of the strip tile under a pixel, or nothing.
std::optional<int16_t> stripTileAt(int x, int y);

// The places of text, each a part of one row of the 80 x 30 text grid: the
// help stands right of the strip, the other lines across the screen.
enum class Line { Title, Note, Facts, Verdict, Help1, Help2, Help3, Message };
inline constexpr size_t kLines = 8;
struct LinePlace {
    int row;
    int column;
    int width;
};
LinePlace placeOf(Line line);

class EditorScreen {
public:
    explicit EditorScreen(game::Game& g);

    // Everything is drawn afresh at the next frame (after the game has
    // used the screen).
    void invalidate();

    // One frame: the board with the cursor, the chosen strip tile and the
    // text lines, each drawn only if it differs from what the screen shows.
    struct Frame {
        const game::LevelCodes* codes = nullptr;
        game::Cell cursor = game::kStart;
        int16_t chosen = 0;
        std::array<std::string, kLines> lines;  // code page 437, by Line
    };
    void draw(const Frame& frame);

private:
    struct CellLook {
        int16_t code = 0;
        bool cursor = false;
        bool operator==(const CellLook&) const = default;
    };
    void drawCell(game::Cell cell, CellLook look);
    void drawStrip(int16_t chosen);
    void drawLine(Line line, const std::string& text);

    game::Game& g_;
    media::ImageBlock blank_;   // a cell of code 1: nothing, so black
    media::ImageBlock marked_;  // a code the game has no tile for
    media::ImageBlock frame_;   // the cursor, drawn with Or over the cell
    media::ImageBlock slot_;    // the strip's tile for code 1
    media::ImageBlock chosenFrame_;
    media::ImageBlock unchosenFrame_;
    bool valid_ = false;
    std::array<CellLook, game::kLevelCells> shown_{};
    int16_t shownChosen_ = -1;
    std::array<std::string, kLines> shownLines_;
};

}  // namespace editor
