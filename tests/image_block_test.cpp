// Image blocks: the integer layout, putImage's placement, combining rules,
// bounds and refusals.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/display/image_block.h"
#include "media/display/screen.h"
#include "media/framebuffer.h"
#include "media/service_error.h"
#include "tests/support/error_of.h"

namespace {

using media::ImageBlock;
using media::PutAction;

std::vector<uint8_t> filled(int width, int height, uint8_t colour) {
    return std::vector<uint8_t>(static_cast<size_t>(width) * height, colour);
}

// colours holds one byte per pixel, row after row from the top, width * height in all. The name
// reappears in the trace lines.
ImageBlock block(const char* name, int width, int height, const std::vector<uint8_t>& colours) {
    return ImageBlock{name, media::encodeImageBlock(width, height, colours)};
}

using testsupport::errorOf;

// host must stay declared before screen, which is built on it: members are constructed in that
// order. A test picks its mode with setScreen() before it draws.
class ImageBlockTest : public ::testing::Test {
protected:
    hosts::HeadlessHost host;
    media::Screen screen{host};
    const media::Framebuffer& fb() { return screen.framebuffer(); }

    // Paints with putImage() itself, so tests that start from a fill rely on a full-width Copy.
    // The size comes from the current mode, 640 x 480 in mode 12.
    void fill(uint8_t colour) {
        const int w = fb().width, h = fb().height;
        media::putImage(screen, 0, 0, block("fill", w, h, filled(w, h, colour)), PutAction::Copy);
    }
};

// A block is width, height, then for each row one bit row per plane, plane 3 first. A plane row
// takes whole bytes, leftmost pixel in the top bit, and two bytes make one integer, low byte
// first. For 40 x 40 that is 5 bytes * 4 planes * 40 rows = 800 bytes, or 400 integers after the
// two for the size.
TEST(ImageBlockLayout, WorkedExamples) {
    // 40 x 40 tile of colour 15: every pixel integer is -1.
    const auto white = media::encodeImageBlock(40, 40, filled(40, 40, 15));
    ASSERT_EQ(white.size(), 402u);
    EXPECT_EQ(white[0], 40);
    EXPECT_EQ(white[1], 40);
    for (size_t i = 2; i < white.size(); ++i) ASSERT_EQ(white[i], -1) << i;

    // Colour 1 lives in plane 0, the last of the four plane rows.
    const auto blue = media::encodeImageBlock(40, 40, filled(40, 40, 1));
    // One row is 20 bytes: 15 zero bytes for planes 3 to 1, then five of 0xff. The eighth integer
    // pairs the last zero with the first 0xff, giving 0xff00, or -256.
    const std::vector<int16_t> row0(blue.begin() + 2, blue.begin() + 12);
    EXPECT_EQ(row0, (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 0, -256, -1, -1}));

    // 9 x 2: colour 12 in pixels 0-2 of row 0, colour 9 in pixel 8 of row 1.
    std::vector<uint8_t> small(18, 0);
    small[0] = small[1] = small[2] = 12;
    small[9 + 8] = 9;
    // Colour 12 is binary 1100, so pixels 0-2 set 0xe0 (224) in planes 3 and 2. Colour 9 is 1001:
    // pixel 8 is the top bit of the second byte, which makes 0x8000, or -32768, in planes 3 and 0.
    const std::vector<int16_t> expected{9, 2, 224, 224, 0, 0, -32768, 0, 0, -32768};
    EXPECT_EQ(media::encodeImageBlock(9, 2, small), expected);
    EXPECT_EQ(media::decodeImageBlock(expected), small);

    // The size counts 16-bit integers: 40 bytes * 4 planes * 200 rows + 4 header bytes = 32004
    // bytes, or 16002 integers.
    EXPECT_EQ(media::imageBlockSize(320, 200), 16002u);
    EXPECT_EQ(media::imageBlockSize(40, 40), 402u);
    EXPECT_EQ(media::imageBlockSize(1, 1), 4u);   // 4 + 4 bytes
    EXPECT_EQ(media::imageBlockSize(1, 2), 6u);   // 4 + 8 bytes
    EXPECT_EQ(media::imageBlockSize(17, 1), 8u);  // odd byte count: 4 + 12 → 8 integers
}

TEST_F(ImageBlockTest, SmallExampleDrawsItsColoursAtTheGivenPlace) {
    screen.setScreen(12);
    fill(7);
    const ImageBlock b{"small", {9, 2, 224, 224, 0, 0, -32768, 0, 0, -32768}};
    media::putImage(screen, 13, 20, b, PutAction::Copy);
    // The block covers x 13 to 21, starting five pixels into a byte. Its zero pixels must come out
    // as colour 0, not as the 7 beneath, because Copy replaces the whole rectangle.
    for (int x = 12; x <= 23; ++x) {
        const int i = x - 13;
        const int row0 = i < 0 || i > 8 ? 7 : (i <= 2 ? 12 : 0);
        const int row1 = i < 0 || i > 8 ? 7 : (i == 8 ? 9 : 0);
        EXPECT_EQ(fb().pixel(x, 20), row0) << x;
        EXPECT_EQ(fb().pixel(x, 21), row1) << x;
        EXPECT_EQ(fb().pixel(x, 19), 7) << x;
        EXPECT_EQ(fb().pixel(x, 22), 7) << x;
    }
}

TEST_F(ImageBlockTest, TileCoversExactlyItsPixelsAndKeepsTheBytesNeighbours) {
    screen.setScreen(12);
    fill(6);
    media::putImage(screen, 5, 5, block("mauer", 40, 40, filled(40, 40, 10)), PutAction::Copy);
    for (int y = 3; y <= 46; ++y) {
        for (int x = 3; x <= 46; ++x) {
            // Both edges lie inside a byte: pixels 0-4 and 45-47 share one with the tile, so a put
            // that wrote whole bytes would spoil the 6 there.
            const bool covered = x >= 5 && x <= 44 && y >= 5 && y <= 44;
            ASSERT_EQ(fb().pixel(x, y), covered ? 10 : 6) << x << "," << y;
        }
    }
}

// Every action, at every alignment, for widths around byte edges, against
// the colour rule applied pixel by pixel.
TEST_F(ImageBlockTest, ActionsMatchThePixelRuleAtEveryAlignment) {
    screen.setScreen(7);
    std::mt19937 random(12345);
    std::vector<uint8_t> background(size_t{320} * 200);
    for (auto& c : background) c = static_cast<uint8_t>(random() % 16);
    const ImageBlock screenBlock = block("background", 320, 200, background);

    const PutAction actions[] = {PutAction::Xor, PutAction::Or, PutAction::And, PutAction::Copy,
                                 PutAction::CopyInverted};
    // The expected result for one pixel, worked out on whole colours instead of planes. The & 15
    // drops the bits that ~ sets above the four planes.
    auto rule = [](PutAction action, uint8_t old, uint8_t put) -> uint8_t {
        switch (action) {
            case PutAction::Xor: return old ^ put;
            case PutAction::Or: return old | put;
            case PutAction::And: return old & put;
            case PutAction::Copy: return put;
            case PutAction::CopyInverted: return static_cast<uint8_t>(~put & 15);
        }
        return 0;
    };
    for (const PutAction action : actions) {
        for (const int width : {1, 2, 7, 8, 9, 15, 16, 17, 23, 40, 57, 58, 64, 71, 72, 130}) {
            for (int x = 0; x < 8; ++x) {
                // Each case changes the screen, so the background is put back first; otherwise old
                // would not be the colour that was drawn over.
                media::putImage(screen, 0, 0, screenBlock, PutAction::Copy);
                const int height = 3;
                std::vector<uint8_t> colours(static_cast<size_t>(width) * height);
                for (auto& c : colours) c = static_cast<uint8_t>(random() % 16);
                // 40 is a multiple of 8, so x is the bit offset in the first byte. The margin
                // checked below reaches a whole byte past either side.
                const int left = 40 + x, top = 10;
                media::putImage(screen, left, top, block("b", width, height, colours), action);
                for (int y = top - 1; y <= top + height; ++y) {
                    for (int px = left - 9; px <= left + width + 9; ++px) {
                        const uint8_t old = background[static_cast<size_t>(y) * 320 + px];
                        const bool covered = px >= left && px < left + width && y >= top && y < top + height;
                        const uint8_t want =
                            covered ? rule(action, old, colours[static_cast<size_t>(y - top) * width + px - left])
                                    : old;
                        ASSERT_EQ(fb().pixel(px, y), want) << media::putActionName(action) << " width " << width
                                                           << " x " << left << " pixel " << px << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(ImageBlockTest, PaddingBitsAreNeverDrawn) {
    screen.setScreen(12);
    fill(5);
    // A 3-pixel-wide block whose padding bits are all set in every plane.
    const ImageBlock b{"padded", {3, 1, -1, -1}};
    // Three bits of each plane byte are pixels; the other five would paint x 5 to 9 in colour 15
    // if the width were not applied.
    media::putImage(screen, 2, 0, b, PutAction::Copy);
    EXPECT_EQ(fb().pixel(1, 0), 5);
    for (int x = 2; x <= 4; ++x) EXPECT_EQ(fb().pixel(x, 0), 15);
    for (int x = 5; x <= 12; ++x) EXPECT_EQ(fb().pixel(x, 0), 5) << x;
}

TEST_F(ImageBlockTest, XorTwiceRestoresTheScreen) {
    screen.setScreen(7);
    std::vector<uint8_t> picture(size_t{320} * 200);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>((i * 7 + i / 320) % 16);
    media::putImage(screen, 0, 0, block("menu", 320, 200, picture), PutAction::Copy);
    const auto before = fb().planes;
    std::vector<uint8_t> cursor(size_t{40} * 40);
    for (size_t i = 0; i < cursor.size(); ++i) cursor[i] = static_cast<uint8_t>(i % 13);
    const ImageBlock item = block("item", 40, 40, cursor);
    media::putImage(screen, 150, 63, item, PutAction::Xor);
    // Rules out an Xor that draws nothing, which would also leave the screen equal to before.
    EXPECT_NE(fb().planes, before);
    media::putImage(screen, 150, 63, item, PutAction::Xor);
    EXPECT_EQ(fb().planes, before);
}

TEST_F(ImageBlockTest, FullScreenPictureFillsMode7) {
    screen.setScreen(7);
    std::vector<uint8_t> picture(size_t{320} * 200);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i % 16);
    const ImageBlock logx = block("logx", 320, 200, picture);
    ASSERT_EQ(logx.values.size(), 16002u);
    media::putImage(screen, 0, 0, logx, PutAction::Copy);
    for (size_t i = 0; i < picture.size(); i += 97) {
        ASSERT_EQ(fb().pixel(static_cast<int>(i % 320), static_cast<int>(i / 320)), picture[i]) << i;
    }
    EXPECT_EQ(fb().pixel(319, 199), picture.back());

    screen.setScreen(0);
    EXPECT_EQ(errorOf([&] { media::putImage(screen, 0, 0, logx, PutAction::Copy); }), 5);
}

TEST_F(ImageBlockTest, BlocksMustFitTheScreenWholeOrAreNotDrawn) {
    screen.setScreen(12);
    fill(2);
    const ImageBlock tile = block("kiste", 40, 40, filled(40, 40, 14));
    // Kept to show that a refused put has no partial effect: neither the pixels nor the version
    // may change.
    const auto untouched = fb().planes;
    const uint64_t version = fb().version;
    struct Case {
        double x, y;
        int error;
    };
    // A coordinate that does not fit a 16-bit integer, NaN included, is error 6; one that fits but
    // puts the block off the screen is error 5. At 601 the 40-pixel tile would need column 640,
    // and the last is 639.
    const Case refused[] = {
        {601, 0, 5},   // right edge at 640
        {0, 441, 5},   // bottom edge at 480
        {-1, 0, 5},    // top-left outside
        {0, -0.6, 5},  // rounds to -1
        {640, 0, 5},
        {1e6, 0, 6},  // beyond a 16-bit integer
        {0, std::numeric_limits<double>::quiet_NaN(), 6},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(errorOf([&] { media::putImage(screen, c.x, c.y, tile, PutAction::Copy); }), c.error)
            << c.x << "," << c.y;
    }
    EXPECT_EQ(fb().planes, untouched);
    EXPECT_EQ(fb().version, version);

    media::putImage(screen, 600, 440, tile, PutAction::Copy);  // right and bottom edges on the last pixels
    EXPECT_EQ(fb().pixel(639, 479), 14);
    EXPECT_EQ(fb().pixel(599, 479), 2);

    // Blocks that end on the last byte of the screen and of their own array,
    // on and off the byte grid, wide and narrow.
    struct Corner {
        int x, width;
        PutAction action;
    };
    // Each x + width is 640, and 477 + 3 is 480. 601 and 507 start inside a byte, 576 on a byte
    // edge, and 639 is a single pixel in the last bit.
    for (const Corner c : {Corner{601, 39, PutAction::Xor}, Corner{576, 64, PutAction::Copy},
                           Corner{507, 133, PutAction::Copy}, Corner{639, 1, PutAction::Or}}) {
        fill(2);
        media::putImage(screen, c.x, 477, block("corner", c.width, 3, filled(c.width, 3, 13)), c.action);
        const int old = 2, put = 13;
        const int inside = c.action == PutAction::Xor ? (old ^ put) : c.action == PutAction::Or ? (old | put) : put;
        EXPECT_EQ(fb().pixel(639, 479), inside) << c.x;
        EXPECT_EQ(fb().pixel(c.x, 477), inside) << c.x;
        EXPECT_EQ(fb().pixel(c.x - 1, 479), 2) << c.x;
        EXPECT_EQ(fb().pixel(639, 476), 2) << c.x;
    }
}

TEST_F(ImageBlockTest, CoordinatesRoundHalvesToEven) {
    screen.setScreen(12);
    const ImageBlock dot = block("dot", 1, 1, {9});
    // 4.5 goes down to 4 and 5.5 up to 6; swapping the two values checks the rule for both x and
    // y.
    media::putImage(screen, 4.5, 5.5, dot, PutAction::Copy);
    EXPECT_EQ(fb().pixel(4, 6), 9);
    media::putImage(screen, 5.5, 4.5, dot, PutAction::Copy);
    EXPECT_EQ(fb().pixel(6, 4), 9);
    EXPECT_EQ(fb().pixel(5, 5), 0);
    EXPECT_EQ(fb().pixel(5, 4), 0);
}

TEST_F(ImageBlockTest, MalformedBlocksAreRefused) {
    screen.setScreen(12);
    std::vector<int16_t> shortTile = media::encodeImageBlock(40, 40, filled(40, 40, 3));
    shortTile.pop_back();
    // No header, a width without a height, sizes that are not positive, and data one integer short
    // of the 402 that 40 x 40 needs. Drawing and decoding refuse each with the same error.
    const ImageBlock refused[] = {
        {"never", {}},        {"one", {40}}, {"zeroWidth", {0, 1, 0, 0}}, {"negativeHeight", {8, -2, 0, 0}},
        {"short", shortTile},
    };
    for (const auto& b : refused) {
        EXPECT_EQ(errorOf([&] { media::putImage(screen, 0, 0, b, PutAction::Copy); }), 5) << b.name;
        EXPECT_EQ(errorOf([&] { media::decodeImageBlock(b.values); }), 5) << b.name;
    }
    EXPECT_EQ(fb().pixel(0, 0), 0);
    // Integers past the block are ignored.
    std::vector<int16_t> longer = media::encodeImageBlock(2, 1, {3, 4});
    // A 2 x 1 block takes 4 integers, so the -1 values start right behind it. Drawn as pixels they
    // would show up in colour 15.
    longer.resize(501, -1);
    media::putImage(screen, 0, 0, ImageBlock{"long", longer}, PutAction::Copy);
    EXPECT_EQ(fb().pixel(1, 0), 4);
    EXPECT_EQ(fb().pixel(2, 0), 0);
}

TEST_F(ImageBlockTest, EachPutIsTraced) {
    screen.setScreen(12);
    std::ostringstream trace;
    // Attached after setScreen(), so the text holds only the puts. Coordinates appear rounded,
    // 45.4 as 45, and both lines say 0.0 because drawing does not move the clock.
    host.setTraceOutput(&trace);
    media::putImage(screen, 45.4, 389, block("bar", 8, 1, filled(8, 1, 1)), PutAction::Copy);
    media::putImage(screen, 150, 60, block("item", 8, 1, filled(8, 1, 1)), PutAction::Xor);
    EXPECT_EQ(trace.str(), "0.0 putImage bar 45 389 Copy\n0.0 putImage item 150 60 Xor\n");
}

}  // namespace
