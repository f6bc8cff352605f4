// The shipped data: every level proven, every picture drawn where the game
// draws it, and data/ exactly what the sources under art/ rebuild.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/display/image_block.h"
#include "media/display/screen.h"
#include "media/files/numeric_file.h"
#include "media/service_error.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/level/check.h"
#include "tools/level/level_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = QR_DATA_DIR;

// Reads a picture file the way start-up does: `count` numbers as 16-bit
// integers; also reports whether the file holds any number beyond them.
media::ImageBlock loadPicture(const std::string& name, int count, bool& more) {
    media::NumericFiles files(kData);
    files.openInput(name, 1);
    media::ImageBlock block{name, {}};
    for (int i = 0; i < count; ++i) block.values.push_back(media::toInteger16(files.inputNumber(1)));
    // One read past `count` probes for the end: success means surplus numbers, and error 62, input
    // past the end of the file, is the expected outcome. The loop above stays outside the `try`,
    // so an error from a file that is too short escapes and fails the calling test.
    try {
        files.inputNumber(1);
        more = true;
    } catch (const media::ServiceError& e) {
        EXPECT_EQ(e.number, 62) << name;
        more = false;
    }
    files.closeFile(1);
    return block;
}

struct Placement {
    const char* name;
    int count;  // numbers the game reads from the file
    int mode;   // screen the game draws it on
    std::vector<std::pair<int, int>> at;
};

// `count` and `mode` belong to the picture, while `at` holds the top-left corners to try. The
// three `item` positions are repeated as literals in the menu cursor test, so change both
// together.
const std::vector<Placement> kPlacements = {
    // Tiles land on every board cell; the bottom-right cell is the tightest.
    {"mauer", 501, 12, {{45, 45}, {565, 325}}},
    {"boden", 501, 12, {{45, 45}, {565, 325}}},
    {"kiste", 501, 12, {{45, 45}, {565, 325}}},
    {"abstp", 501, 12, {{45, 45}, {565, 325}}},
    {"weser", 501, 12, {{45, 45}, {565, 325}}},
    {"item", 501, 7, {{150, 60}, {150, 90}, {150, 125}}},
    {"logx", 17501, 7, {{0, 0}}},
    {"menu", 17501, 7, {{0, 0}}},
    {"winner", 17501, 7, {{0, 0}}},
    {"bar", 6001, 12, {{45, 389}}},
};

TEST(Pictures, EachFileHoldsWhatStartUpReadsAndDrawsInsideTheScreen) {
    hosts::HeadlessHost host;
    media::Screen screen(host);
    // An ASSERT failure inside this loop ends the whole test, so pictures later in the table are
    // then not checked; EXPECT failures let it go on.
    for (const auto& p : kPlacements) {
        SCOPED_TRACE(p.name);
        bool more = true;
        const auto block = loadPicture(p.name, p.count, more);
        EXPECT_FALSE(more) << "the file holds more numbers than the game reads";
        const int w = block.values[0], h = block.values[1];
        // The first two numbers are width and height. This must hold before the block is drawn, or
        // the header would claim more pixel data than was read. Numbers left over after the
        // picture must be zero.
        ASSERT_LE(media::imageBlockSize(w, h), static_cast<size_t>(p.count));
        for (size_t i = media::imageBlockSize(w, h); i < block.values.size(); ++i)
            ASSERT_EQ(block.values[i], 0) << "padding at " << i;
        // The mode has to be set before drawing, since it decides the screen size that `putImage`
        // checks the picture against.
        screen.setScreen(p.mode);
        for (const auto& [x, y] : p.at) EXPECT_NO_THROW(media::putImage(screen, x, y, block, media::PutAction::Copy));
    }
}

// Returns one byte per pixel, row by row, so pixel (x, y) is at `y * width + x` and the height is
// the size divided by `width`.
std::vector<uint8_t> pixelsOf(const std::string& name, int count, int& width) {
    bool more = false;
    const auto block = loadPicture(name, count, more);
    width = block.values[0];
    return media::decodeImageBlock(block.values);
}

TEST(Pictures, TheMenuCursorLooksTheSameAtEachItemAndShowsUp) {
    int menuWidth = 0, cursorWidth = 0;
    const auto menu = pixelsOf("menu", 17501, menuWidth);
    const auto cursor = pixelsOf("item", 501, cursorWidth);
    const int cursorHeight = static_cast<int>(cursor.size()) / cursorWidth;
    const int ys[] = {60, 90, 125};
    int visible = 0;
    for (int y = 0; y < cursorHeight; ++y) {
        for (int x = 0; x < cursorWidth; ++x) {
            // The menu is drawn at (0, 0), so screen coordinates index it directly: cursor pixel
            // (3, 2) at the first item lies over menu row 62, column 153. Equal backgrounds at all
            // three items let the cursor look alike at each.
            const uint8_t under = menu[(ys[0] + y) * menuWidth + 150 + x];
            for (int item : ys) EXPECT_EQ(menu[(item + y) * menuWidth + 150 + x], under) << x << "," << y;
            visible += cursor[y * cursorWidth + x] != 0;
        }
    }
    // More than a quarter must be nonzero: a cursor of 400 pixels needs at least 101.
    EXPECT_GT(visible, cursorWidth * cursorHeight / 4);
}

TEST(Pictures, TheStatusBarLeavesTheNumberCellsBlack) {
    int width = 0;
    const auto bar = pixelsOf("bar", 6001, width);
    // Level number: up to four characters from column 18; continues left:
    // three from column 41; text row 26 covers y 400 to 415.
    const int cells[][2] = {{136, 167}, {320, 343}};
    // Columns count from 1 and are 8 pixels wide: column 18 starts at 17 * 8 = 136, and four
    // characters end at 167. Subtracting the bar's corner (45, 389) turns screen (136, 400) into
    // bar column 91, row 11.
    for (const auto& [x0, x1] : cells)
        for (int y = 400; y <= 415; ++y)
            for (int x = x0; x <= x1; ++x) EXPECT_EQ(bar[(y - 389) * width + (x - 45)], 0) << x << "," << y;
}

TEST(Levels, EveryLevelIsEnclosedAndSolvable) {
    std::vector<std::string> args{QR_WERKZEUG, "level", "check"};
    for (int n = 1; n <= 22; ++n) args.push_back((kData / ("l" + std::to_string(n))).string());
    const auto result = testsupport::runProgram(args, kData);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    std::istringstream lines(result.out);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        ++n;
        // The tool must report the levels in argument order, one line each; the text after "ok, "
        // is left open.
        const std::string prefix = (kData / ("l" + std::to_string(n))).string() + ": ok, ";
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    }
    // Without this count, empty output would pass the loop unnoticed.
    EXPECT_EQ(n, 22);
}

TEST(Levels, StartOnFloorInsideWalls) {
    for (int n = 1; n <= 22; ++n) {
        const auto board = level::readLevelFile(kData, "l" + std::to_string(n));
        // All levels share the one start cell, so it must be plain floor in each.
        EXPECT_EQ(board.at(game::kStart), game::code(game::TileCode::Floor)) << n;
        EXPECT_EQ(level::countOnLevel(board, game::TileCode::Box), level::countOnLevel(board, game::TileCode::Target))
            << n;
    }
}

TEST(Levels, LevnumHoldsTwentyTwoLevelsWithSound) {
    // The comparison is by bytes, so the CR LF line ends count too: seven bytes in all.
    EXPECT_EQ(testsupport::readFileBytes(kData / "levnum"), "22\r\n1\r\n");
}

// Lists one level only, without descending; the set makes the comparison independent of directory
// order.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

TEST(Sources, DataIsExactlyWhatTheSourcesRebuild) {
    // Separate directories keep anything placed in `tools` out of the listing of `out`.
    testsupport::TempDir out, tools;
    const auto werkzeug = testsupport::startablePath(QR_WERKZEUG, tools.path());
    const auto result = testsupport::runProgram(
        {"bash", std::string(QR_SOURCE_DIR) + "/scripts/build_data.sh", out.path().string(), werkzeug.string()},
        QR_SOURCE_DIR);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const auto made = filesIn(out.path());
    // Comparing the name sets catches missing and surplus files alike; the loop below compares
    // contents only for the rebuilt names.
    EXPECT_EQ(filesIn(kData), made);
    for (const auto& name : made)
        EXPECT_EQ(testsupport::readFileBytes(kData / name), testsupport::readFileBytes(out / name)) << name;
}

}  // namespace
