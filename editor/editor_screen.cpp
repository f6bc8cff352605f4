/*
 * Draws the editor's screen by difference, and turns pointer pixels back into board cells and
 * strip tiles. draw compares the frame it is given with a record of what it last put on the screen
 * and redraws only what differs. The record counts while valid_ is set; invalidate clears that
 * flag, and the next draw starts from an empty screen. The editor needs this after a play or a
 * shown solution, which draw over the same screen.
 */
#include "editor/editor_screen.h"

#include <vector>

#include "editor/level_draft.h"

namespace editor {

using game::Cell;
using media::PutAction;

namespace {

constexpr int kTile = 40;
constexpr uint8_t kBlack = 0;
constexpr uint8_t kDarkGrey = 8;
constexpr uint8_t kLightRed = 12;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;
constexpr int kTextColumns = 80;
// The strip's frame lies this far outside its tile.
constexpr int kFrameGap = 3;

media::ImageBlock picture(const char* name, int width, int height, const std::vector<uint8_t>& indices) {
    return media::ImageBlock{name, media::encodeImageBlock(width, height, indices)};
}

// A square of `size` pixels: `edge` on its outer `thickness` pixels, `inside` within.
std::vector<uint8_t> framed(int size, int thickness, uint8_t edge, uint8_t inside) {
    std::vector<uint8_t> px(static_cast<size_t>(size) * size, inside);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With size 40 and thickness 3 the edge takes pixels 0 to 2 and 37 to 39 each way;
            // with thickness 0 no pixel is border, which gives blank_ its plain black square.
            const bool border = x < thickness || y < thickness || x >= size - thickness || y >= size - thickness;
            if (border) px[static_cast<size_t>(y) * size + x] = edge;
        }
    }
    return px;
}

// A cross over black: the cell holds a code the game draws nothing for.
std::vector<uint8_t> crossed() {
    std::vector<uint8_t> px(static_cast<size_t>(kTile) * kTile, kBlack);
    for (int i = 8; i < kTile - 8; ++i) {
        for (int w = 0; w < 2; ++w) {
            // Row 8 colours columns 8, 9 and 31, 30; row 31 colours 31, 32 and 8, 7, so both
            // strokes stay inside the tile.
            px[static_cast<size_t>(i) * kTile + i + w] = kLightRed;
            px[static_cast<size_t>(i) * kTile + (kTile - 1 - i - w)] = kLightRed;
        }
    }
    return px;
}

// Null for Blank as well as for a foreign code, so a caller must deal with Blank before it takes
// null to mean foreign.
const media::ImageBlock* gameTile(const game::Pictures& p, int16_t code) {
    switch (code) {
        case game::code(game::TileCode::Floor): return &p.boden;
        case game::code(game::TileCode::Wall): return &p.mauer;
        case game::code(game::TileCode::Box): return &p.kiste;
        case game::code(game::TileCode::Target): return &p.abstp;
        default: return nullptr;
    }
}

}  // namespace

std::optional<Cell> cellAt(int x, int y) {
    // Division rounds toward zero, so without this check x = 2 would give (2 - 5) / 40 = 0 and
    // count as column 0. The far edges are left to onLevel.
    if (x < 5 || y < 5) return std::nullopt;
    const Cell cell{(x - 5) / kTile, (y - 5) / kTile};
    if (!onLevel(cell)) return std::nullopt;
    return cell;
}

std::optional<int16_t> stripTileAt(int x, int y) {
    if (y < kStripY || y >= kStripY + kTile) return std::nullopt;
    for (int16_t c = 0; c < kStripTiles; ++c) {
        if (x >= stripX(c) && x < stripX(c) + kTile) return c;
    }
    return std::nullopt;
}

EditorScreen::EditorScreen(game::Game& g)
    : g_(g),
      blank_(picture("leer", kTile, kTile, framed(kTile, 0, kBlack, kBlack))),
      marked_(picture("fremd", kTile, kTile, crossed())),
      frame_(picture("zeiger", kTile, kTile, framed(kTile, 3, kWhite, kBlack))),
      slot_(picture("leerfeld", kTile, kTile, framed(kTile, 1, kDarkGrey, kBlack))),
      chosenFrame_(picture("wahl", kTile + 2 * kFrameGap, kTile + 2 * kFrameGap,
                           framed(kTile + 2 * kFrameGap, 2, kYellow, kBlack))),
      unchosenFrame_(picture("keinewahl", kTile + 2 * kFrameGap, kTile + 2 * kFrameGap,
                             framed(kTile + 2 * kFrameGap, 2, kBlack, kWhite))) {}

void EditorScreen::invalidate() { valid_ = false; }

void EditorScreen::drawCell(Cell cell, CellLook look) {
    const double x = game::cellX(static_cast<float>(cell.column));
    const double y = game::cellY(static_cast<float>(cell.row));
    const game::Pictures& p = g_.state.pictures;
    const media::ImageBlock* tile = gameTile(p, look.code);
    // The start is tested first: whatever code lies there, the player's picture hides it.
    if (cell == game::kStart) {
        tile = &p.weser;  // where the player starts, as the game shows it
    } else if (look.code == game::code(game::TileCode::Blank)) {
        tile = &blank_;
    } else if (tile == nullptr) {
        tile = &marked_;
    }
    // Copy replaces the whole tile, so redrawing a cell the cursor has left also wipes its frame.
    media::putImage(g_.screen, x, y, *tile, PutAction::Copy);
    // Or with white sets every colour bit under the border, while black inside leaves the tile as
    // it is.
    if (look.cursor) media::putImage(g_.screen, x, y, frame_, PutAction::Or);
}

void EditorScreen::drawStrip(int16_t chosen) {
    const game::Pictures& p = g_.state.pictures;
    for (int16_t c = 0; c < kStripTiles; ++c) {
        const int x = stripX(c);
        if (!valid_) {
            const media::ImageBlock* tile = c == game::code(game::TileCode::Blank) ? &slot_ : gameTile(p, c);
            media::putImage(g_.screen, x, kStripY, *tile, PutAction::Copy);
        }
        // After a clear no frame is on the screen, so shownChosen_ counts only while valid_ holds.
        // Going from 1 to 3 blacks out the frame at 1, draws one at 3 and leaves the tiles alone.
        const bool wasChosen = valid_ && c == shownChosen_;
        if (c == chosen && (!valid_ || !wasChosen)) {
            media::putImage(g_.screen, x - kFrameGap, kStripY - kFrameGap, chosenFrame_, PutAction::Or);
        } else if (c != chosen && wasChosen) {
            // And with black on the frame clears it and keeps the tile.
            media::putImage(g_.screen, x - kFrameGap, kStripY - kFrameGap, unchosenFrame_, PutAction::And);
        }
    }
    shownChosen_ = chosen;
}

LinePlace placeOf(Line line) {
    // Right of the strip and its frame; the full lines end a column short of
    // the edge, so writing never wraps or scrolls.
    constexpr int kBesideStrip = 38;
    constexpr int kFull = kTextColumns - 1;
    switch (line) {
        case Line::Title: return {1, 1, kFull};
        case Line::Note: return {2, 1, kFull};
        case Line::Facts: return {24, 1, kFull};
        case Line::Verdict: return {25, 1, kFull};
        // From column 38 the help takes 79 - 38 + 1 = 42 characters, so it ends at column 79 like
        // the full lines.
        case Line::Help1: return {26, kBesideStrip, kFull - kBesideStrip + 1};
        case Line::Help2: return {27, kBesideStrip, kFull - kBesideStrip + 1};
        case Line::Help3: return {28, kBesideStrip, kFull - kBesideStrip + 1};
        case Line::Message: return {29, 1, kFull};
    }
    return {1, 1, kFull};
}

void EditorScreen::drawLine(Line line, const std::string& text) {
    // Written out to the place's width, so what stood there before is gone.
    const LinePlace place = placeOf(line);
    std::string padded = text.substr(0, static_cast<size_t>(place.width));
    padded.resize(static_cast<size_t>(place.width), ' ');
    g_.screen.locate(place.row, place.column);
    g_.screen.printText(padded);
}

void EditorScreen::draw(const Frame& frame) {
    if (!valid_) {
        g_.screen.clearScreen();
        // The lines are compared even after a clear, so their record must match the empty screen;
        // shown_ needs no reset, as the loop ignores it while valid_ is false.
        shownLines_.fill({});
    }
    for (int k = 0; k < game::kLevelCells; ++k) {
        const Cell cell = game::levelCell(k);
        const CellLook look{(*frame.codes)[static_cast<size_t>(k)], cell == frame.cursor};
        auto& shown = shown_[static_cast<size_t>(k)];
        // A cursor move changes the look of two cells, the one left and the one entered, so just
        // those are drawn again.
        if (valid_ && shown == look) continue;
        drawCell(cell, look);
        shown = look;
    }
    if (!valid_ || frame.chosen != shownChosen_) drawStrip(frame.chosen);
    for (size_t i = 0; i < kLines; ++i) {
        // A screen just cleared shows every line blank.
        if (frame.lines[i] == shownLines_[i]) continue;
        drawLine(static_cast<Line>(i), frame.lines[i]);
        shownLines_[i] = frame.lines[i];
    }
    // Set last, because the cell loop and drawStrip read the old value to know whether the screen
    // was cleared.
    valid_ = true;
}

}  // namespace editor
