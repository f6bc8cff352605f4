#pragma once
// What the status line says about a board: what it holds, whether the game
// can play it safely, and whether it can be solved.

#include <string>

#include "game/board.h"

namespace editor {

// The facts that need no search, under the checker's rules.
struct BoardFacts {
    int boxes = 0;
    int targets = 0;
    bool startWalkable = true;
    bool enclosed = true;  // no move or push can reach past the board
    // Only a board the game can play without leaving it is searched.
    bool searchable() const { return startWalkable && enclosed; }
};
BoardFacts boardFacts(const game::Board& board);

struct Verdict {
    enum class Kind {
        Thinking,    // the search has not decided yet
        Solvable,    // `solution` is a shortest one
        Unsolvable,  // no sequence of moves places every box
        Undecided,   // the search stopped, or the board cannot be searched
    };
    Kind kind = Kind::Thinking;
    std::string solution;  // L R U D, one letter a move
    int pushes = 0;
    int moves() const { return static_cast<int>(solution.size()); }
    bool operator==(const Verdict&) const = default;
};

// The trace line of a reached verdict: "verdict solvable MOVES PUSHES",
// "verdict unsolvable", "verdict undecided"; empty while thinking.
std::string verdictTrace(const Verdict& verdict);

}  // namespace editor
