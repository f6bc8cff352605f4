#pragma once
// The levels of a game directory as the editor sees them: which numbers it
// may open, reading one, and saving one safely.

#include <filesystem>
#include <optional>
#include <string>

#include "game/board.h"
#include "media/files/numeric_file.h"

namespace editor {

// The last level number the editor offers below the new one: the larger of
// the level count (levnum's first number) and the last of l1, l2, ...
// present without a gap, so a level saved past the count can be opened
// again before the count is raised.
int lastLevel(const std::filesystem::path& dir, int levelCount);

// The codes of level `number` read as the game reads them, or the game's
// error number in `error` when the file cannot be read.
std::optional<game::LevelCodes> readLevel(media::NumericFiles& files, int number, int& error);

// Saves the codes as "lN", one board row a line, the way `werkzeug level
// make` writes, never through a link. False, with the reason, when the
// directory refuses it; the file then is as it was.
bool saveLevel(const std::filesystem::path& dir, int number, const game::LevelCodes& codes, std::string& error);

}  // namespace editor
