#pragma once
// A search for a level's shortest solution that runs in slices, so that an
// editor can ask after every change and draw its frames in between, and a
// tool can give up after a budget.
//
// It works in two stages. The first decides: a best-first search over push
// states, the player's place reduced to the region it can walk, that finds
// some solution or exhausts every state not proven lost. Where boxes close
// off cells the player cannot reach and can only be pushed into them, it
// tries those boxes alone, since one of them goes first in some solution
// if any exists. The second, for a solvable level, is an A* over pushes that
// costs each by the moves it takes (the walk to the box and the push) and
// finds the fewest moves; it drops a state when the same boxes were reached
// before with the player elsewhere, at a cost that with the walk from there
// is no more. Neither drops a state that could still lead to a solution no
// other state leads to, so "unsolvable" means no sequence of moves places
// every box.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/board.h"

namespace level {

struct Solution {
    std::string moves;  // L R U D, one letter per move
    int pushes = 0;     // moves that pushed or fixed a box
};

enum class Verdict {
    Undecided,   // not yet, or not within the budget or memory given
    Solvable,    // a solution exists; shortest() once the second stage is done
    Unsolvable,  // no sequence of moves places every box
};

struct SearchLimits {
    // What the search's own tables may take; a search that needs more stops
    // and stays Undecided.
    size_t memoryBytes = size_t{256} << 20;
};

// One slice of work: at most `work` states taken up, and no later than
// `deadline` by more than the few states between two looks at the clock.
struct Slice {
    size_t work = SIZE_MAX;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

    static Slice states(size_t n) { return {n, std::chrono::steady_clock::time_point::max()}; }
    static Slice lasting(std::chrono::steady_clock::duration d) {
        return {SIZE_MAX, std::chrono::steady_clock::now() + d};
    }
};

class Search {
public:
    // Starts the search from the player at column 2, row 2. Levels without
    // a box, or with more boxes than targets, are decided here.
    explicit Search(const game::Board& board, SearchLimits limits = {});
    ~Search();
    Search(Search&&) noexcept;
    Search& operator=(Search&&) noexcept;
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // Works until the search is finished or the slice is used up; returns
    // the verdict so far.
    Verdict run(Slice slice);

    Verdict verdict() const;
    // Decided, and for a solvable level the shortest solution found.
    bool finished() const;
    // The shortest solution, once finished on a solvable level; else null.
    const Solution* shortest() const;
    // It stopped because its tables reached the memory limit.
    bool outOfMemory() const;
    // States taken up so far: the unit of Slice::work.
    size_t workDone() const;
    // Bytes its tables hold now, and the most they held at one time.
    size_t memoryUsed() const;
    size_t peakMemory() const;

    // Stops the search for good and frees its tables; the verdict so far
    // stays.
    void cancel();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace level
