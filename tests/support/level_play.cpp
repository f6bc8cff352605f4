/*
 * Plays moves on a level::Play through level::playMove and judges the result by comparing
 * boxesPlaced with the number of boxes on the starting board. tryMove turns a step off the board
 * into an empty result, which playsThrough and fewestMovesByPlay treat like a blocked move. The
 * first follows one given path, the second tries the directions from each state it reaches.
 */
#include "tests/support/level_play.h"

#include <deque>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "media/service_error.h"
#include "tools/level/level_file.h"

namespace testsupport {

using game::Board;
using game::MoveOutcome;
using level::Direction;

Board drawn(const std::string& text) {
    std::string error;
    const auto board = level::parseLevelDrawing(text, error);
    if (!board) throw std::runtime_error("the drawing is no level: " + error);
    return *board;
}

int boxesOf(const Board& board) { return level::countOnLevel(board, game::TileCode::Box); }

Direction directionOf(char letter) {
    switch (letter) {
        case 'L': return Direction::Left;
        case 'R': return Direction::Right;
        case 'U': return Direction::Up;
        // Any letter other than L, R or U counts as Down, so a typing error in a move string isn't
        // reported.
        default: return Direction::Down;
    }
}

std::optional<MoveOutcome> tryMove(level::Play& play, Direction d) {
    try {
        return level::playMove(play, d);
    } catch (const media::ServiceError& e) {
        // Only the subscript error means a step off the board; other service errors go on to the
        // caller. Both callers here drop the play after an empty result.
        if (e.number != media::kSubscriptOutOfRange) throw;
        return std::nullopt;
    }
}

bool playsThrough(const Board& board, const std::string& moves) {
    level::Play play{board};
    const int boxes = boxesOf(board);
    for (const char letter : moves) {
        if (play.boxesPlaced == boxes) return false;  // the level would have ended already
        const auto outcome = tryMove(play, directionOf(letter));
        if (!outcome || *outcome == MoveOutcome::Blocked) return false;
    }
    return play.boxesPlaced == boxes;
}

int fewestMovesByPlay(const Board& board) {
    const int boxes = boxesOf(board);
    // The search tests for the end only after a move, so it could never answer 0 itself.
    if (boxes == 0) return 0;
    auto key = [](const level::Play& p) {
        // The state is the raw bytes of the cells plus the player's position. sizeof covers the
        // contents only as long as cells() returns a fixed-size array holding its elements
        // directly.
        std::string k(reinterpret_cast<const char*>(p.board.cells().data()), sizeof(p.board.cells()));
        k += static_cast<char>(p.player.column);
        k += static_cast<char>(p.player.row);
        return k;
    };
    std::deque<std::pair<level::Play, int>> queue{{level::Play{board}, 0}};
    std::unordered_set<std::string> seen{key(queue.front().first)};
    while (!queue.empty()) {
        // Copied, not bound by reference, because pop_front destroys the entry.
        auto [play, depth] = queue.front();
        queue.pop_front();
        for (Direction d : level::kDirections) {
            level::Play next = play;
            const auto outcome = tryMove(next, d);
            if (!outcome || *outcome == MoveOutcome::Blocked) continue;
            // States leave the queue in order of depth, so the first move that places the last box
            // ends a shortest solution.
            if (next.boxesPlaced == boxes) return depth + 1;
            // A state is queued only the first time it is seen, so the search ends even when no
            // solution exists.
            if (seen.insert(key(next)).second) queue.push_back({next, depth + 1});
        }
    }
    return -1;
}

}  // namespace testsupport
