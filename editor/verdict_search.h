#pragma once
// The search behind the verdict, as the editor drives it: started for a
// board, given time, asked for its result, given up. The editor never waits
// for it longer than it asks to, so it keeps drawing and taking keys while
// a hard level is searched.

#include <chrono>
#include <memory>

#include "editor/verdict.h"
#include "game/board.h"

namespace editor {

class VerdictSearch {
public:
    virtual ~VerdictSearch() = default;

    // Starts judging `board` with the player at the start cell. A search
    // still running for an earlier board is given up: its result is never
    // reported.
    virtual void start(const game::Board& board) = 0;
    // Lets the search work for at most `budget`, returning early once it
    // has decided; kUntilDecided waits for the verdict however long it
    // takes (for runs that must be the same every time).
    virtual void step(std::chrono::microseconds budget) = 0;
    // The verdict on the board last started: Thinking until decided.
    virtual Verdict result() const = 0;
    // Gives up the search; result() is Undecided until the next start.
    virtual void cancel() = 0;

    static constexpr std::chrono::microseconds kUntilDecided = std::chrono::microseconds::max();
};

// The level tools' search, run in slices on the caller's thread; a board
// whose search needs more than the search's memory limit is undecided.
std::unique_ptr<VerdictSearch> makeVerdictSearch();

}  // namespace editor
