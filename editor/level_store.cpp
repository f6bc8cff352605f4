#include "editor/level_store.h"

#include <algorithm>
#include <system_error>

#include "media/service_error.h"
#include "tools/files/replace_file.h"
#include "tools/level/level_file.h"

namespace editor {

namespace fs = std::filesystem;

int lastLevel(const fs::path& dir, int levelCount) {
    int present = 0;
    std::error_code ignored;
    // The game's own bound on a level number is far beyond this; a
    // directory of that many levels is not one a person draws.
    constexpr int kMostLevels = 9999;
    while (present < kMostLevels && fs::exists(dir / game::levelFileName(present + 1), ignored)) ++present;
    return std::max(levelCount, present);
}

std::optional<game::LevelCodes> readLevel(media::NumericFiles& files, int number, int& error) {
    try {
        return game::readLevelCodes(files, game::levelFileName(number));
    } catch (const media::ServiceError& e) {
        error = e.number;
        // A file left open by the failed read would make the next open fail.
        try {
            files.closeFile(1);
        } catch (const media::ServiceError&) {
        }
        return std::nullopt;
    }
}

bool saveLevel(const fs::path& dir, int number, const game::LevelCodes& codes, std::string& error) {
    return tools::files::writeFileReplacing(dir / game::levelFileName(number),
                                            level::levelFileText(game::boardOf(codes)), error);
}

}  // namespace editor
