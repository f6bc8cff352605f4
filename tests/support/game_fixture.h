#pragma once
// Small data directories for whole-game scenarios, and an in-process runner
// that drives the game with the scripts of `werkzeug run`.
//
// Every picture is one solid colour, so a pixel of a screenshot tells which
// picture lies there.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/framebuffer.h"
#include "tests/support/solid_picture.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

namespace colour {
inline constexpr uint8_t kWall = 8;     // mauer
inline constexpr uint8_t kFloor = 1;    // boden
inline constexpr uint8_t kPlayer = 14;  // weser
inline constexpr uint8_t kBox = 6;      // kiste
inline constexpr uint8_t kTarget = 4;   // abstp
inline constexpr uint8_t kCursor = 15;  // item, put with Xor
inline constexpr uint8_t kTitle = 2;    // logx
inline constexpr uint8_t kMenu = 3;     // menu
inline constexpr uint8_t kWinner = 5;   // winner
inline constexpr uint8_t kBar = 7;      // bar
}  // namespace colour

// Writes the values one to a line (CR LF), padded with zeros to `count`.
void writeNumbers(const std::filesystem::path& file, const std::vector<int16_t>& values, size_t count);

// All ten pictures, each file holding exactly as many numbers as are read.
void writePictures(const std::filesystem::path& dir);

// A level from 8 rows of 14 digits (the tile codes), or from raw values.
void writeLevel(const std::filesystem::path& dir, int number, const std::vector<std::string>& rows);
void writeLevelValues(const std::filesystem::path& dir, int number, const std::vector<int>& values);

// A box one step right of the start: Right fixes it on the target beyond.
extern const std::vector<std::string> kOnePushLevel;
// Nothing to push: complete after the first pass.
extern const std::vector<std::string> kNoBoxLevel;

// A directory with the pictures, "levnum" as given, and `levels` copies of
// kOnePushLevel as l1, l2, ...
class GameDir : public TempDir {
public:
    explicit GameDir(std::string_view levnum = "3\r\n0\r\n", int levels = 3);
};

struct GameRun {
    int exitCode = -1;
    std::string trace;
    media::Framebuffer finalScreen;
    std::vector<hosts::ToneChange> tones;
    std::map<std::string, media::Framebuffer> shots;  // by shot name
    std::string fileProblem;                          // the line naming a file that failed
    std::string failedFile;                           // that file's name alone
};

// The window tests' short game, for the same keys by keyboard or pad: the
// menu, level 1 after three moves, Escape back to the menu and out, with the
// shots "menu", "level", "moved" and "back".
inline constexpr std::string_view kLevelOneAndBackScript =
    "wait 6000\nshot menu\nkey Enter\n"
    "wait 6000\nshot level\nkey Down Right Right\n"
    "wait 2000\nshot moved\nkey Escape\n"
    "wait 2000\nshot back\nkey Up Enter\n";

// Runs the whole game in dir on the headless host with a werkzeug run
// script; stops at limitSeconds of virtual time (exit code 124).
GameRun runScripted(const std::filesystem::path& dir, std::string_view script, double limitSeconds = 600);

// One trace line split into its time and the rest.
struct TraceLine {
    double ms = 0;
    std::string op;  // "putImage boden 85 45 Copy"
};
std::vector<TraceLine> parseTrace(const std::string& trace);

// The lines whose text starts with prefix, without their times.
std::vector<std::string> opsStartingWith(const std::vector<TraceLine>& lines, std::string_view prefix);

// Index of the first line at or after `from` whose text is exactly op, or -1.
int findOp(const std::vector<TraceLine>& lines, std::string_view op, size_t from = 0);

// The colour index at (x, y) of a graphics framebuffer.
uint8_t pixelAt(const media::Framebuffer& fb, int x, int y);
// The colour at the centre of board cell (column, row) of a 640x480 screen.
uint8_t cellColour(const media::Framebuffer& fb, int column, int row);

}  // namespace testsupport
