// The page asks the module about level files: whether the game can play one
// (an own level uploaded, a level from a link), the file as the level tools
// write it, and the level from or for a link. The page calls these while the
// game waits for its start; they touch nothing of the game.

#include <emscripten/emscripten.h>

#include <fstream>
#include <string>

#include "media/service_error.h"
#include "tools/level/check.h"
#include "tools/level/level_file.h"
#include "tools/level/level_link.h"

namespace {

bool writeLevel(const std::string& path, const game::Board& board) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << level::levelFileText(board);
    return static_cast<bool>(out.flush());
}

}  // namespace

// 0 when the game can play the level file `name` in `dir`; the game's error
// number, negated, when it could not read it; 1 when the player's start is
// not walkable, 2 when a move could reach past the board. A level that
// passes is rewritten as the level tools write it (one board row a line,
// CR LF), so that what the page keeps and hands out is the desktop's file.
extern "C" EMSCRIPTEN_KEEPALIVE int qr_level_check(const char* dir, const char* name) {
    game::Board board;
    try {
        board = level::readLevelFile(dir, name);
    } catch (const media::ServiceError& e) {
        return -e.number;
    }
    if (const auto fault = level::playFault(board)) return *fault == level::PlayFault::StartNotWalkable ? 1 : 2;
    return writeLevel(std::string(dir) + "/" + name, board) ? 0 : -1;
}

// Writes the level of a link ("level=..." with or without "#") as the file
// `name` in `dir`. 0 when done, else the link's fault: 1 not a link of this
// kind, 2 wrong length, 3 a character outside the link's alphabet, 4 a cell
// code above 4; -1 when the file could not be written.
extern "C" EMSCRIPTEN_KEEPALIVE int qr_level_from_link(const char* link, const char* dir, const char* name) {
    level::LinkFault fault = level::LinkFault::None;
    const auto board = level::boardFromLink(link, fault);
    if (!board) return static_cast<int>(fault);
    return writeLevel(std::string(dir) + "/" + name, *board) ? 0 : -1;
}

// "level=..." for the level file `name` in `dir`, or an empty text when the
// game cannot read it or a cell holds a code a link cannot carry.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qr_level_link(const char* dir, const char* name) {
    static std::string link;
    link.clear();
    try {
        if (const auto text = level::levelLink(level::readLevelFile(dir, name))) link = *text;
    } catch (const media::ServiceError&) {
        // No level, no link.
    }
    return link.c_str();
}
