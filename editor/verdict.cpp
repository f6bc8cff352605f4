/*
 * Turns a board into the facts shown beside its verdict, and a verdict into its trace line. The
 * facts come from counting and rule checks alone, without a search.
 */
#include "editor/verdict.h"

#include "game/rules.h"
#include "tools/level/level_file.h"
#include "tools/level/solver.h"

namespace editor {

BoardFacts boardFacts(const game::Board& board) {
    BoardFacts facts;
    facts.boxes = level::countOnLevel(board, game::TileCode::Box);
    facts.targets = level::countOnLevel(board, game::TileCode::Target);
    // As the checker has it: the player stands only where it could step to.
    facts.startWalkable = game::aheadOutcome(board.at(game::kStart)) == game::MoveOutcome::Step;
    // Negated, since the check reports a way out; with startWalkable it decides searchable().
    facts.enclosed = !level::reachesPastBoard(board);
    return facts;
}

std::string verdictTrace(const Verdict& verdict) {
    switch (verdict.kind) {
        case Verdict::Kind::Thinking: return {};
        case Verdict::Kind::Solvable:
            // Moves come first: solution "RRU" with one push gives "verdict solvable 3 1".
            return "verdict solvable " + std::to_string(verdict.moves()) + " " + std::to_string(verdict.pushes);
        case Verdict::Kind::Unsolvable: return "verdict unsolvable";
        case Verdict::Kind::Undecided: return "verdict undecided";
    }
    return {};
}

}  // namespace editor
