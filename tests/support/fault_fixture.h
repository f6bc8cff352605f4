#pragma once
// Small, valid data directories for the game, and the pieces to spoil them:
// the ten picture files, "levnum" and level files, written as numeric text.
// Each picture is a block of one colour, so a test can tell them apart by
// the pixels they leave.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/solid_picture.h"

namespace testsupport {

// One picture file: its name, the block it holds, and how many numbers the
// game reads from it.
struct PictureFile {
    std::string name;
    int width;
    int height;
    int colour;
    size_t numbersRead;
};

// The ten pictures in the order the game loads them.
const std::vector<PictureFile>& pictureFiles();

// The numbers of a picture file: its block, padded with zeros to the count
// the game reads.
std::vector<long> pictureNumbers(const PictureFile& picture);

// Numbers as numeric text, one a line, each line ended by CR LF.
std::string numericText(const std::vector<long>& numbers);

// A level drawn as 8 lines of 14 characters: '#' Wall, ' ' Floor, '$' Box,
// '.' Target, '_' Blank; a digit d stands for the code d itself. Shorter
// lines are padded with Wall. Returns the 112 codes in file order.
std::vector<long> levelCodes(std::string_view drawing);

// A level solved by a single Right: the player at (2, 2) with a box at
// (3, 2) and a target at (4, 2), walled in.
std::vector<long> corridorLevel();
// An open room with two boxes and two targets, room to walk about.
std::vector<long> roomLevel();
// A level without any box: complete after the first pass of play.
std::vector<long> emptyLevel();

struct GameDataOptions {
    float levelCount = 3;
    float soundOn = 0;
    // Level files l1, l2, ... in this order; empty: three corridor levels.
    std::vector<std::vector<long>> levels;
};

// Writes the ten pictures, "levnum" and the level files into dir.
void writeGameData(const std::filesystem::path& dir, const GameDataOptions& options = {});

// Writes bytes to dir/name exactly as given.
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace testsupport
