/*
 * Builds the data directory in memory first and writes it out last. Pictures go from the
 * pictureFiles table through pictureNumbers and levels from a drawing through levelCodes. Both end
 * as lists of numbers, which numericText turns into lines and writeBytes puts into a file.
 * writeGameData runs this chain for a whole directory, which must already exist; a test can then
 * overwrite a single file with writeBytes to spoil it.
 */
#include "tests/support/fault_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace testsupport {

const std::vector<PictureFile>& pictureFiles() {
    static const std::vector<PictureFile> files = {
        {"mauer", 40, 40, 7, 501},    {"item", 20, 20, 15, 501},    {"boden", 40, 40, 8, 501},
        {"weser", 40, 40, 14, 501},   {"kiste", 40, 40, 6, 501},    {"abstp", 40, 40, 4, 501},
        {"logx", 320, 200, 1, 17501}, {"menu", 320, 200, 2, 17501}, {"winner", 320, 200, 3, 17501},
        {"bar", 560, 40, 5, 6001},
    };
    return files;
}

std::vector<long> pictureNumbers(const PictureFile& picture) {
    const std::vector<int16_t> block = solidPicture(picture.width, picture.height, picture.colour);
    // The resize below would silently cut a block longer than numbersRead, so a table entry that
    // doesn't fit stops the test here.
    if (block.size() > picture.numbersRead) throw std::logic_error("picture larger than its file: " + picture.name);
    std::vector<long> numbers(block.begin(), block.end());
    numbers.resize(picture.numbersRead, 0);
    return numbers;
}

std::string numericText(const std::vector<long>& numbers) {
    std::string text;
    for (long n : numbers) text += std::to_string(n) + "\r\n";
    return text;
}

std::vector<long> levelCodes(std::string_view drawing) {
    std::vector<long> codes;
    size_t start = 0;
    for (int row = 0; row < 8; ++row) {
        // After the last line find returns npos, so end is clamped to the text size and start
        // moves past it. The remaining rows are then empty and become Wall: a drawing of 3 lines
        // still gives 8 * 14 = 112 codes.
        const size_t end = std::min(drawing.find('\n', start), drawing.size());
        const std::string_view line = start < drawing.size() ? drawing.substr(start, end - start) : "";
        start = end + 1;
        // Characters after the 14th in a line are ignored, as are lines after the 8th.
        for (size_t col = 0; col < 14; ++col) {
            const char c = col < line.size() ? line[col] : '#';
            switch (c) {
                case '#': codes.push_back(2); break;
                case ' ': codes.push_back(0); break;
                case '$': codes.push_back(3); break;
                case '.': codes.push_back(4); break;
                case '_': codes.push_back(1); break;
                default:
                    if (c < '0' || c > '9') throw std::logic_error(std::string("bad level character ") + c);
                    codes.push_back(c - '0');
            }
        }
    }
    return codes;
}

std::vector<long> corridorLevel() {
    return levelCodes(
        "##############\n"
        "# $.##########\n"
        "##############\n");
}

std::vector<long> roomLevel() {
    return levelCodes(
        "##############\n"
        "#    _       #\n"
        "#  $   .   9 #\n"
        "#   ##       #\n"
        "#  $     .   #\n"
        "#       ##   #\n"
        "#            #\n"
        "##############\n");
}

std::vector<long> emptyLevel() {
    return levelCodes(
        "##############\n"
        "#            #\n"
        "##############\n");
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, because writing to an unopened stream
    // leaves it in a failed state.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

namespace {

std::string settingText(float value) {
    // to_string gives a float six decimals, so 2.5 stays "2.500000", while 3 goes through long and
    // becomes "3". The value must fit in a long.
    std::string text = std::to_string(value);
    // Whole values as plain digits, the way the setup tool writes them.
    if (static_cast<float>(static_cast<long>(value)) == value) text = std::to_string(static_cast<long>(value));
    return text;
}

}  // namespace

void writeGameData(const std::filesystem::path& dir, const GameDataOptions& options) {
    for (const PictureFile& picture : pictureFiles())
        writeBytes(dir / picture.name, numericText(pictureNumbers(picture)));
    // levelCount is written as given and not checked against the number of level files, so a test
    // can make the two disagree.
    writeBytes(dir / "levnum", settingText(options.levelCount) + "\r\n" + settingText(options.soundOn) + "\r\n");
    std::vector<std::vector<long>> levels = options.levels;
    if (levels.empty()) levels = {corridorLevel(), corridorLevel(), corridorLevel()};
    for (size_t i = 0; i < levels.size(); ++i) writeBytes(dir / ("l" + std::to_string(i + 1)), numericText(levels[i]));
}

}  // namespace testsupport
