/*
 * Keeps history as whole copies of the codes, so an undo or redo just trades one full array for
 * another. Changes go through put, which checks the cell's rule and records a step by way of begin
 * and end. Undo and redo close an open edit first, so a half-finished drag becomes a step of its
 * own.
 */
#include "editor/level_draft.h"

namespace editor {

using game::Cell;
using game::code;
using game::TileCode;

namespace {
// Far more steps than a level of 112 cells ever needs, and a bound on the
// memory a long session takes (224 bytes a step).
constexpr size_t kUndoSteps = 100'000;
}  // namespace

game::LevelCodes emptyLevel() {
    game::LevelCodes codes{};
    for (int k = 0; k < game::kLevelCells; ++k) {
        const Cell c = game::levelCell(k);
        const bool edge = c.column == 1 || c.column == game::kLevelColumns || c.row == 1 || c.row == game::kLevelRows;
        codes[static_cast<size_t>(k)] = code(edge ? TileCode::Wall : TileCode::Floor);
    }
    return codes;
}

bool onLevel(Cell cell) {
    return cell.column >= 1 && cell.column <= game::kLevelColumns && cell.row >= 1 && cell.row <= game::kLevelRows;
}

// Counts row by row from 0: column 3, row 2 gives 1 * 14 + 2 = 16. Nothing is range-checked here,
// so the cell must pass onLevel first.
size_t codeIndex(Cell cell) {
    const int k = (cell.row - 1) * game::kLevelColumns + (cell.column - 1);
    return static_cast<size_t>(k);
}

LevelDraft::LevelDraft(const game::LevelCodes& codes) : codes_(codes), saved_(codes) {}

bool LevelDraft::allowed(Cell cell, int16_t c) {
    if (!onLevel(cell)) return false;
    if (cell != game::kStart) return true;
    return c == code(TileCode::Floor) || c == code(TileCode::Blank);
}

void LevelDraft::begin() {
    inEdit_ = true;
    editChanged_ = false;
    beforeEdit_ = codes_;
}

bool LevelDraft::put(Cell cell, int16_t c) {
    // The order matters: at would index outside the array for a cell off the level.
    if (!allowed(cell, c) || at(cell) == c) return false;
    const bool single = !inEdit_;
    if (single) begin();
    codes_[codeIndex(cell)] = c;
    editChanged_ = true;
    if (single) end();
    return true;
}

void LevelDraft::end() {
    if (!inEdit_) return;
    inEdit_ = false;
    if (!editChanged_) return;
    if (undo_.size() == kUndoSteps) undo_.erase(undo_.begin());
    undo_.push_back(beforeEdit_);
    redo_.clear();
}

bool LevelDraft::undo() {
    end();
    if (undo_.empty()) return false;
    redo_.push_back(codes_);
    codes_ = undo_.back();
    undo_.pop_back();
    return true;
}

bool LevelDraft::redo() {
    end();
    if (redo_.empty()) return false;
    // Needs no limit check: every state in redo_ was traded for one taken off undo_, so together
    // they stay within kUndoSteps.
    undo_.push_back(codes_);
    codes_ = redo_.back();
    redo_.pop_back();
    return true;
}

}  // namespace editor
