// werkzeug picture show / make: picture files to PNG and back.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "media/display/palette.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tools/export/png_io.h"

namespace {

using testsupport::readFileBytes;
using testsupport::runProgram;
using testsupport::TempDir;

uint32_t rgb(int index) {
    const auto c = media::kPalette[static_cast<size_t>(index)];
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

testsupport::RunResult werkzeug(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{QR_WERKZEUG};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, dir.path());
}

std::string lines(const std::vector<int>& values) {
    std::string text;
    for (const int v : values) text += std::to_string(v) + "\r\n";
    return text;
}

// The 9 x 2 block: colour 12 in pixels 0-2 of row 0, colour 9 in pixel 8 of row 1.
media::RgbImage smallImage() {
    media::RgbImage image{9, 2, std::vector<uint32_t>(18, rgb(0))};
    image.pixels[0] = image.pixels[1] = image.pixels[2] = rgb(12);
    image.pixels[17] = rgb(9);
    return image;
}

TEST(WerkzeugPicture, MakeWritesTheBlockOneNumberPerLinePaddedToCount) {
    TempDir dir;
    tools::exporting::writePng(dir / "small.png", smallImage());
    const auto made = werkzeug(dir, {"picture", "make", "small.png", "small"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::vector<int> block{9, 2, 224, 224, 0, 0, -32768, 0, 0, -32768};
    EXPECT_EQ(readFileBytes(dir / "small"), lines(block));

    const auto padded = werkzeug(dir, {"picture", "make", "small.png", "padded", "--count", "12"});
    ASSERT_EQ(padded.exitCode, 0) << padded.err;
    EXPECT_EQ(readFileBytes(dir / "padded"), lines(block) + "0\r\n0\r\n");
}

TEST(WerkzeugPicture, ShowThenMakeRoundTripsExactly) {
    TempDir dir;
    // A 40 x 40 tile using every palette colour, at odd places.
    media::RgbImage tile{40, 40, {}};
    for (int i = 0; i < 1600; ++i) tile.pixels.push_back(rgb((i * 7 + i / 40 * 3) % 16));
    tools::exporting::writePng(dir / "tile.png", tile);
    ASSERT_EQ(werkzeug(dir, {"picture", "make", "tile.png", "mauer", "--count", "501"}).exitCode, 0);
    const std::string file = readFileBytes(dir / "mauer");

    const auto shown = werkzeug(dir, {"picture", "show", "mauer", "shown.png"});
    ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    const media::RgbImage back = tools::exporting::readPng(dir / "shown.png");
    EXPECT_EQ(back.width, 40);
    EXPECT_EQ(back.height, 40);
    EXPECT_EQ(back.pixels, tile.pixels);

    ASSERT_EQ(werkzeug(dir, {"picture", "make", "shown.png", "again", "--count", "501"}).exitCode, 0);
    EXPECT_EQ(readFileBytes(dir / "again"), file);
}

TEST(WerkzeugPicture, ShowReadsAnyNumericLayoutAndAPathToTheFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "pics");
    // The 9 x 2 block with other separators, a radix form and trailing numbers.
    dir.write("pics/small", "9, 2  &HE0 224\r\n0,0,-32768 0 0 -32768 5 5\r\n");
    const auto shown = werkzeug(dir, {"picture", "show", "pics/small", "out.png"});
    ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    EXPECT_EQ(tools::exporting::readPng(dir / "out.png").pixels, smallImage().pixels);
}

TEST(WerkzeugPicture, ShowReportsTheErrorNumber) {
    struct Case {
        const char* content;  // nullptr: no file
        int error;
    };
    const Case cases[] = {
        {nullptr, 53},                    // missing
        {"", 62},                         // no numbers at all
        {"9\r\n2\r\n224\r\n", 62},        // shorter than the block
        {"0\r\n2\r\n0\r\n0\r\n", 5},      // no width
        {"40000\r\n1\r\n0\r\n0\r\n", 6},  // not a 16-bit integer
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.content) dir.write("pic", c.content);
        const auto shown = werkzeug(dir, {"picture", "show", "pic", "out.png"});
        EXPECT_EQ(shown.exitCode, c.error) << (c.content ? c.content : "(missing)");
        EXPECT_EQ(shown.out, "error " + std::to_string(c.error) + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

TEST(WerkzeugPicture, MakeRefusesColoursOutsideThePaletteAndBlocksOverCount) {
    TempDir dir;
    media::RgbImage image{5, 3, std::vector<uint32_t>(15, rgb(4))};
    image.pixels[1 * 5 + 3] = 0x123456;
    tools::exporting::writePng(dir / "odd.png", image);
    const auto odd = werkzeug(dir, {"picture", "make", "odd.png", "odd"});
    EXPECT_NE(odd.exitCode, 0);
    EXPECT_NE(odd.err.find("(3, 1)"), std::string::npos) << odd.err;
    EXPECT_NE(odd.err.find("#123456"), std::string::npos) << odd.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "odd"));

    tools::exporting::writePng(dir / "small.png", smallImage());
    const auto over = werkzeug(dir, {"picture", "make", "small.png", "small", "--count", "9"});
    EXPECT_NE(over.exitCode, 0);
    EXPECT_NE(over.err.find("10"), std::string::npos) << over.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "small"));

    dir.write("text.png", "not a picture");
    EXPECT_NE(werkzeug(dir, {"picture", "make", "text.png", "x"}).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// A PNG of one black pixel whose header then claims width x height.
std::string pngClaiming(const TempDir& dir, uint32_t width, uint32_t height) {
    tools::exporting::writePng(dir / "one.png", media::RgbImage{1, 1, {0}});
    std::string bytes = readFileBytes(dir / "one.png");
    // Signature (8), IHDR length and type (8), then width and height.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const auto* ihdr = reinterpret_cast<const Bytef*>(bytes.data() + 12);
    const uLong crc = crc32(crc32(0, nullptr, 0), ihdr, 17);
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return bytes;
}

// The size in the header is checked before any pixel memory is taken: no
// picture is larger than the 640 x 480 screen.
TEST(WerkzeugPicture, MakeRefusesAPngLargerThanTheScreenBeforeDecoding) {
    struct Case {
        uint32_t width, height;
        bool accepted;
    };
    const Case cases[] = {{100000, 100000, false}, {641, 1, false}, {1, 481, false}, {640, 480, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TempDir dir;
        dir.write("big.png", pngClaiming(dir, c.width, c.height));
        const auto made = werkzeug(dir, {"picture", "make", "big.png", "big"});
        EXPECT_FALSE(std::filesystem::exists(dir / "big"));
        EXPECT_EQ(made.exitCode, 1);
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        if (c.accepted) {
            // The header passes; the one-pixel data then runs short.
            EXPECT_EQ(made.err.find("larger than"), std::string::npos) << made.err;
        } else {
            EXPECT_NE(made.err.find(size + " pixels is larger than 640 x 480"), std::string::npos) << made.err;
        }
    }
}

// picture show takes only the integers its block needs, as the game does,
// so whatever follows them is never looked at.
TEST(WerkzeugPicture, ShowReadsNoFurtherThanTheBlock) {
    TempDir dir;
    // The 9 x 2 block, then a number too large for the block's integers.
    dir.write("small", lines({9, 2, 224, 224, 0, 0, -32768, 0, 0, -32768, 40000}));
    const auto shown = werkzeug(dir, {"picture", "show", "small", "out.png"});
    ASSERT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    EXPECT_EQ(tools::exporting::readPng(dir / "out.png").pixels, smallImage().pixels);
}

// Picture sources from paint programs come as palette, grey or RGBA files;
// reading converts them all to RGB.
TEST(PngIo, ReadsPaletteGreyAndAlphaAsRgb) {
    TempDir dir;
    struct Case {
        const char* name;
        png_uint_32 format;
        std::vector<png_byte> bytes;  // one pixel per 1, 2 or 4 bytes as the format says
        uint32_t expected;
    };
    const Case cases[] = {
        {"grey.png", PNG_FORMAT_GRAY, {0x55}, 0x555555},
        {"rgba.png", PNG_FORMAT_RGBA, {0xAA, 0x55, 0x00, 0x80}, 0xAA5500},
        {"ga.png", PNG_FORMAT_GA, {0xFF, 0x10}, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = 1;
        image.height = 1;
        image.format = c.format;
        ASSERT_TRUE(png_image_write_to_file(&image, (dir / c.name).c_str(), 0, c.bytes.data(), 0, nullptr)) << c.name;
        const media::RgbImage read = tools::exporting::readPng(dir / c.name);
        ASSERT_EQ(read.pixels.size(), 1u) << c.name;
        EXPECT_EQ(read.pixels[0], c.expected) << c.name;
    }

    // A palette file: two entries, pixels 1 0.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 2;
    const png_byte colormap[] = {0x00, 0x00, 0xAA, 0xFF, 0xFF, 0x55};
    const png_byte indices[] = {1, 0};
    ASSERT_TRUE(png_image_write_to_file(&image, (dir / "palette.png").c_str(), 0, indices, 0, colormap));
    EXPECT_EQ(tools::exporting::readPng(dir / "palette.png").pixels, (std::vector<uint32_t>{0xFFFF55, 0x0000AA}));

    EXPECT_THROW(tools::exporting::readPng(dir / "missing.png"), std::runtime_error);
}

}  // namespace
