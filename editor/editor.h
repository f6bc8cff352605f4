#pragma once
// The level editor, baukasten: draws, checks, plays and saves the levels of
// a game directory on a host, from its start to its end.

#include <filesystem>
#include <functional>
#include <optional>

#include "game/board.h"
#include "game/game.h"
#include "media/host.h"

namespace editor {

struct EditorOptions {
    // Each verdict is waited for at the edit that asks for it, so a run on
    // the virtual clock gives the same trace every time. Off, the search
    // runs beside the editor, which never waits for it.
    bool waitForVerdict = false;
    // The launcher raises the level count to the levels present at every
    // start; without it a level past the count is not reached by the game,
    // and the editor says so.
    bool fromLauncher = false;
    // A level handed over from elsewhere (a link): the editor opens on a new
    // level past the last with these codes drawn on it, one edit not yet
    // saved, so nothing of the maker's own is written over unless they save.
    std::optional<game::LevelCodes> draft = std::nullopt;
    // Told the number of every level saved, after the file is written: a
    // host that keeps the files somewhere of its own takes it from there.
    std::function<void(int number)> saved = nullptr;
};

// Runs the editor on the files in dir until it is left. The end is told as
// the game's is: exit code (0, a file's error number, 255 after Ctrl+Break,
// or a HostShutdown's code), the last screen, and the file behind an error.
game::GameEnd runEditor(media::Host& host, const std::filesystem::path& dir, const EditorOptions& options);

}  // namespace editor
