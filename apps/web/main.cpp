// The game in a web page, or with "--edit" the level editor on the same
// files: it starts on the player's first click or key, its data files
// preloaded at /data, and ends with its last screen on the canvas.
//   spiel [--edit [DRAFT_FILE]]
// DRAFT_FILE, a level file the page has checked, is opened in the editor as
// a new level not yet saved (a level from a link).

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "editor/editor.h"
#include "game/game.h"
#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"
#include "media/service_error.h"
#include "tools/level/level_file.h"

namespace {

constexpr const char* kDataDir = "/data";

std::optional<game::LevelCodes> readDraft(const std::filesystem::path& file) {
    try {
        const game::Board board = level::readLevelFile(file.parent_path(), file.filename().string());
        game::LevelCodes codes{};
        for (int k = 0; k < game::kLevelCells; ++k) codes[static_cast<size_t>(k)] = board.at(game::levelCell(k));
        return codes;
    } catch (const media::ServiceError&) {
        // The page checked the file before; without it the editor opens as ever.
        return std::nullopt;
    }
}

game::GameEnd runEditor(media::Host& host, int argc, char** argv) {
    // The module's files start with a umask that withholds every
    // permission, so a level saved as a new file could not be read back
    // by the page; the desktop's usual mask instead.
    constexpr mode_t kUsualMask = 022;
    ::umask(kUsualMask);
    editor::EditorOptions options;
    // The page writes levnum at every start from the levels it keeps, as the
    // launcher does on the desktop.
    options.fromLauncher = true;
    if (argc > 2) options.draft = readDraft(argv[2]);
    // Every saved level goes to the browser's storage at once.
    options.saved = [](int number) {
        const std::string name = game::levelFileName(number);
        const std::string path = std::string(kDataDir) + "/" + name;
        qr_level_saved(name.c_str(), path.c_str());
    };
    return editor::runEditor(host, kDataDir, options);
}

}  // namespace

int main(int argc, char** argv) {
    const bool edit = argc > 1 && std::strcmp(argv[1], "--edit") == 0;
    std::unique_ptr<media::Host> host = hosts::web::createWebHost();
    const game::GameEnd end = edit ? runEditor(*host, argc, argv) : game::runGame(*host, kDataDir);
    hosts::web::finishWebRun(*host, end.finalScreen, end.exitCode, end.failedFile);
    return 0;
}
