#pragma once
// The whole game, from start-up to the end of the program, on a given host.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "media/framebuffer.h"
#include "media/host.h"

namespace game {

struct GameEnd {
    int exitCode = 0;                // 0 normal end, N after fatal error N, 255 after Ctrl+Break
    media::Framebuffer finalScreen;  // the screen as the program left it
    // After a fatal error from a data file: which file, in which directory
    // (absolute), and why, as one line; empty otherwise.
    std::string fileProblem;
    std::string failedFile;  // that file's name as the game asked for it ("levnum", "l3")
};

// Runs the game with its data files looked up in dir. Returns when the
// program ends; a media::HostShutdown from the host ends it too, with the
// shutdown's exit code.
GameEnd runGame(media::Host& host, const std::filesystem::path& dir);

// The two numbers of the settings file "levnum", exactly as read.
struct Settings {
    float levelCount = 0;
    float soundOn = 0;
};
// Only a flag of exactly 1 means sound; anything else is silence.
inline bool playsSound(float soundOn) { return soundOn == 1.0F; }

// Reads "levnum" in dir as the start-up does, for a caller that wants to
// know what a run would make of it (the web page's sound button). A
// media::ServiceError where the start-up would end on the fatal-error path.
Settings readSettings(const std::filesystem::path& dir);

// The non-blank lines of a text-mode screen, as UTF-8, for the terminal.
// Empty for a graphics screen.
std::vector<std::string> nonBlankTextLines(const media::Framebuffer& fb);

// Every row of a text-mode screen, trailing blanks cut, as UTF-8. Empty for a
// graphics screen.
std::vector<std::string> textScreenLines(const media::Framebuffer& fb);

}  // namespace game
