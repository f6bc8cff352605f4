#pragma once
// The level being drawn: its 112 codes, the rule for what may be put where,
// and every edit kept for undo and redo.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/board.h"

namespace editor {

// A new level: walls all round, floor inside.
game::LevelCodes emptyLevel();

// The level cell (column 1..14, row 1..8) a code of LevelCodes is for.
size_t codeIndex(game::Cell cell);
bool onLevel(game::Cell cell);

class LevelDraft {
public:
    // Starts a draft of `codes` as they stand in the file: nothing to undo,
    // nothing unsaved.
    explicit LevelDraft(const game::LevelCodes& codes);

    const game::LevelCodes& codes() const { return codes_; }
    int16_t at(game::Cell cell) const { return codes_[codeIndex(cell)]; }

    // Whether `code` may go to `cell`: the player's start takes only what
    // the player can stand on (Floor, Blank).
    static bool allowed(game::Cell cell, int16_t code);

    // One edit is every put between begin() and end(), so a drag undoes as
    // one; a put outside them is an edit of its own. A put that changes
    // nothing, or one that is not allowed, leaves no trace; false then.
    void begin();
    bool put(game::Cell cell, int16_t code);
    void end();

    bool undo();
    bool redo();

    // The codes differ from those last saved (or opened).
    bool unsaved() const { return codes_ != saved_; }
    void markSaved() { saved_ = codes_; }

private:
    game::LevelCodes codes_;
    game::LevelCodes saved_;
    std::vector<game::LevelCodes> undo_;  // the codes before each edit
    std::vector<game::LevelCodes> redo_;
    bool inEdit_ = false;
    bool editChanged_ = false;
    game::LevelCodes beforeEdit_{};
};

}  // namespace editor
