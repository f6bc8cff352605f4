// Screen modes, the text grid, text output in the text and graphics modes,
// the scrolling area, the break request, the fonts and rendering.

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "media/display/font.h"
#include "media/display/image_block.h"
#include "media/display/palette.h"
#include "media/display/render.h"
#include "media/display/screen.h"
#include "media/service_error.h"
#include "tests/support/error_of.h"

namespace {

using media::Framebuffer;
using media::Screen;

// The text of a row of the text grid (characters only), 1-based.
std::string rowText(const Framebuffer& fb, int row) {
    // Cells are stored row by row, so row 2 of an 80-column grid starts at cell 80. The mask drops
    // the attribute in the high byte, which is why a cell of 0x0784 reads as the character 0x84.
    std::string text;
    for (int c = 0; c < fb.columns; ++c) {
        text += static_cast<char>(fb.cells[static_cast<size_t>(row - 1) * fb.columns + c] & 0xFF);
    }
    return text;
}

// Fills with blanks on the right up to the row width, so an expected row also proves that nothing
// else stands in it. A text longer than width would be cut, so callers pass one that fits.
std::string padded(std::string text, int width) {
    text.resize(static_cast<size_t>(width), ' ');
    return text;
}

// Fills the whole graphics screen with one colour through putImage.
void fillScreen(Screen& screen, uint8_t colour) {
    // The block takes its size from the mode being shown, so a graphics mode has to be selected
    // before the call.
    const Framebuffer& fb = screen.framebuffer();
    media::ImageBlock block{
        "fill", media::encodeImageBlock(fb.width, fb.height,
                                        std::vector<uint8_t>(static_cast<size_t>(fb.width) * fb.height, colour))};
    media::putImage(screen, 0, 0, block, media::PutAction::Copy);
}

// Compares whole plane bytes instead of single pixels, eight pixels at a time. Planes without
// bytes would pass, so the answer means something only while a graphics mode is shown.
bool allPixels(const Framebuffer& fb, uint8_t colour) {
    for (int p = 0; p < 4; ++p) {
        // Plane p holds bit p of the colour index. For colour 9, binary 1001, planes 0 and 3 must
        // be all 0xFF and planes 1 and 2 all 0x00.
        const uint8_t expected = (colour >> p) & 1 ? 0xFF : 0x00;
        for (const uint8_t byte : fb.planes[p]) {
            if (byte != expected) return false;
        }
    }
    return true;
}

using testsupport::errorOf;

// Each test gets a fresh host and screen. The host is declared first because members are built in
// that order and the screen is constructed on it; on destruction the screen goes first.
class ScreenTest : public ::testing::Test {
protected:
    hosts::HeadlessHost host;
    Screen screen{host};
    // Returns a reference to the live framebuffer, so each call sees the latest state. A value to
    // be compared later, such as the version, has to be copied out first.
    const Framebuffer& fb() { return screen.framebuffer(); }
};

// The ten characters from column 35 fill columns 35 to 44, which leaves 34 blanks before them, 36
// after them and the cursor on column 45.
TEST_F(ScreenTest, FirstTextModeSwitchClearsTheStartupScreenAndTheSecondKeepsIt) {
    screen.clearScreen();
    screen.locate(12, 35);
    screen.printText("Loading...");
    EXPECT_EQ(rowText(fb(), 12), std::string(34, ' ') + "Loading..." + std::string(36, ' '));
    EXPECT_EQ(screen.cursorColumn(), 45);

    screen.setScreen(0);  // the system's text mode counts as another mode
    EXPECT_EQ(rowText(fb(), 12), std::string(80, ' '));
    EXPECT_EQ(screen.cursorRow(), 1);

    // Gives the second switch something to lose: a character off the left edge and a cursor away
    // from the home position.
    screen.locate(3, 2);
    screen.printText("X");
    screen.setScreen(0);
    EXPECT_EQ(rowText(fb(), 3), padded(" X", 80));
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), 3);
}

TEST_F(ScreenTest, SameGraphicsModeKeepsThePictureAnotherClearsIt) {
    screen.setScreen(7);
    ASSERT_TRUE(fb().graphics);
    EXPECT_EQ(fb().width, 320);
    EXPECT_EQ(fb().height, 200);
    EXPECT_EQ(fb().rows, 25);
    EXPECT_EQ(fb().columns, 40);
    fillScreen(screen, 9);
    // Moves the cursor off home so that the repeated mode switch is seen to keep the cursor along
    // with the picture.
    screen.locate(5, 6);
    screen.setScreen(7);
    EXPECT_TRUE(allPixels(fb(), 9));
    EXPECT_EQ(screen.cursorRow(), 5);

    screen.setScreen(12);
    EXPECT_EQ(fb().width, 640);
    EXPECT_EQ(fb().height, 480);
    EXPECT_EQ(fb().rows, 30);
    EXPECT_EQ(fb().columns, 80);
    EXPECT_TRUE(allPixels(fb(), 0));
    EXPECT_EQ(screen.cursorRow(), 1);
    EXPECT_EQ(screen.cursorColumn(), 1);
}

// Mode 7 has 40 columns and mode 12 has 80, and the text mode entered next takes over that width.
// Setting a different width clears the text and homes the cursor, while setting the current width
// leaves both alone.
TEST_F(ScreenTest, TextWidthFollowsTheGraphicsModeBefore) {
    screen.setScreen(7);
    screen.setScreen(0);
    EXPECT_FALSE(fb().graphics);
    EXPECT_EQ(fb().columns, 40);
    EXPECT_EQ(fb().rows, 25);
    screen.printText("abc");
    screen.setWidth(80);
    EXPECT_EQ(fb().columns, 80);
    EXPECT_EQ(rowText(fb(), 1), std::string(80, ' '));
    EXPECT_EQ(screen.cursorColumn(), 1);

    screen.setScreen(12);
    screen.setScreen(0);
    EXPECT_EQ(fb().columns, 80);
    screen.printText("kept");
    screen.setWidth(80);
    EXPECT_EQ(rowText(fb(), 1), padded("kept", 80));
    EXPECT_EQ(screen.cursorColumn(), 5);
}

TEST_F(ScreenTest, BadArgumentsAreError5AndChangeNothing) {
    screen.setScreen(12);
    fillScreen(screen, 3);
    screen.locate(2, 2);
    // Copied after the last valid operation, so that an equal version afterwards shows that no
    // refused call touched the framebuffer.
    const uint64_t version = fb().version;

    EXPECT_EQ(errorOf([&] { screen.setScreen(1); }), 5);
    EXPECT_EQ(errorOf([&] { screen.setScreen(13); }), 5);
    EXPECT_EQ(errorOf([&] { screen.setWidth(40); }), 5);  // a graphics mode is shown
    // Mode 12 has 30 rows and 80 columns counted from 1, so 31 and 81 are the first values past
    // the end and 0 is the first one before the start.
    EXPECT_EQ(errorOf([&] { screen.locate(31, 1); }), 5);
    EXPECT_EQ(errorOf([&] { screen.locate(0, 1); }), 5);
    EXPECT_EQ(errorOf([&] { screen.locate(1, 81); }), 5);
    EXPECT_EQ(errorOf([&] { screen.locate(1, 0); }), 5);
    EXPECT_EQ(fb().version, version);
    EXPECT_TRUE(allPixels(fb(), 3));
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 2);
    EXPECT_EQ(screen.mode(), 12);

    // errorOf gives 0 when nothing is raised. Mode 12 already has 80 columns, so this width is
    // accepted although 40 was refused in the same mode.
    EXPECT_EQ(errorOf([&] { screen.setWidth(80); }), 0);  // no change needed
    screen.setScreen(0);
    EXPECT_EQ(errorOf([&] { screen.setWidth(60); }), 5);
    EXPECT_EQ(fb().columns, 80);
}

// Row 26 lies within the 30 rows of mode 12 but is one past the 25 rows of mode 7, so the same
// call succeeds or fails with the mode.
TEST_F(ScreenTest, StatusBarRowExistsOnlyInTheTallMode) {
    screen.setScreen(12);
    screen.locate(26, 18);
    EXPECT_EQ(screen.cursorRow(), 26);
    EXPECT_EQ(screen.cursorColumn(), 18);
    screen.setScreen(7);
    EXPECT_EQ(errorOf([&] { screen.locate(26, 18); }), 5);
}

TEST_F(ScreenTest, NumbersAreWrittenWithSignColumnAndTrailingBlank) {
    screen.setScreen(0);
    screen.printNumber(1);
    screen.printNumber(-3);
    screen.printNumber(53);
    // The pieces are " 1 ", "-3 " and " 53 ": a minus sign takes the place of the leading blank.
    // They are 3 + 3 + 4 = 10 characters, so the cursor ends on column 11.
    EXPECT_EQ(rowText(fb(), 1), padded(" 1 -3  53 ", 80));
    EXPECT_EQ(screen.cursorColumn(), 11);
    // The number is refused before any output, so the cursor stays where the last good number left
    // it.
    EXPECT_EQ(errorOf([&] { screen.printNumber(std::numeric_limits<float>::infinity()); }), 6);
    EXPECT_EQ(screen.cursorColumn(), 11);
}

TEST_F(ScreenTest, TextThatWouldRunPastTheLastColumnStartsANewLine) {
    screen.setScreen(0);
    screen.locate(1, 75);
    screen.printText("abcdef");  // fits exactly: columns 75 to 80
    EXPECT_EQ(rowText(fb(), 1).substr(74), "abcdef");
    // Filling column 80 moves the cursor to the next row at once, not only when the next character
    // is written.
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorColumn(), 1);

    screen.locate(3, 78);
    // Four characters from column 78 would end on column 81, one too far, so the text moves as a
    // whole and is not split.
    screen.printText("wxyz");  // would overrun: moves to row 4 first
    EXPECT_EQ(rowText(fb(), 3), std::string(80, ' '));
    EXPECT_EQ(rowText(fb(), 4), padded("wxyz", 80));

    // Longer than a row: written where it stands and wrapped.
    const std::string longText = std::string(79, 'a') + "bc";
    // The text has 81 characters, so 80 fill row 6 and the last one goes to row 7, leaving the
    // cursor on column 2 there.
    screen.locate(6, 1);
    screen.printText(longText);
    EXPECT_EQ(rowText(fb(), 6), std::string(79, 'a') + "b");
    EXPECT_EQ(rowText(fb(), 7), padded("c", 80));
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.cursorColumn(), 2);
}

TEST_F(ScreenTest, TextModeCellsCarryAttribute7) {
    screen.setScreen(0);
    screen.locate(2, 3);
    screen.printText("\x84");
    // Index 80 + 2 is row 2, column 3 counted from 0. The high byte 0x07 is the attribute and the
    // low byte the character; untouched cells hold a blank, 0x20, with the same attribute.
    EXPECT_EQ(fb().cells[80 + 2], 0x0784);
    EXPECT_EQ(fb().cells[0], 0x0720);
}

TEST_F(ScreenTest, EndLineScrollsRowsAboveTheLastAndLeavesTheLastAlone) {
    screen.setScreen(0);
    // Labels each row with its own number so that a scroll shows which row went where. Printing on
    // row 25 does not scroll by itself.
    for (int row = 1; row <= 25; ++row) {
        screen.locate(row, 1);
        screen.printText("row" + std::to_string(row));
    }
    screen.locate(23, 1);
    screen.endLine();  // onto row 24: no scrolling
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(rowText(fb(), 1), padded("row1", 80));

    screen.endLine();  // would reach row 25: rows 2 to 24 move up
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(rowText(fb(), 1), padded("row2", 80));
    EXPECT_EQ(rowText(fb(), 23), padded("row24", 80));
    EXPECT_EQ(rowText(fb(), 24), std::string(80, ' '));
    EXPECT_EQ(rowText(fb(), 25), padded("row25", 80));

    // Row 25 lies outside the scrolling area, yet ending a line there scrolls rows 1 to 24 once
    // more and brings the cursor back to row 24. After two scrolls the first row shows "row3".
    screen.locate(25, 1);  // already on the last row
    screen.endLine();
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(rowText(fb(), 1), padded("row3", 80));
    EXPECT_EQ(rowText(fb(), 25), padded("row25", 80));
}

// The colour index of every pixel of a character cell must show the glyph
// opaque: 15 where the glyph is set, 0 elsewhere.
void expectOpaqueGlyph(const Framebuffer& fb, int row, int column, const uint8_t* glyph, int height) {
    // The glyph has one byte per pixel row, with bit 7 leftmost. With 16-pixel cells, row 3,
    // column 2 covers x 8 to 15 and y 32 to 47. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int expected = (glyph[y] >> (7 - x)) & 1 ? 15 : 0;
            ASSERT_EQ(fb.pixel(8 * (column - 1) + x, height * (row - 1) + y), expected)
                << "cell " << row << "," << column << " pixel " << x << "," << y;
        }
    }
}

TEST_F(ScreenTest, GraphicsTextIsDrawnOpaqueInTheModesFont) {
    struct Mode {
        int mode;
        int cellHeight;
        const uint8_t* (*glyph)(uint8_t);
    };
    // Both modes run on the same screen, so the second pass also shows that the font and cell
    // height change with the mode.
    for (const Mode m : {Mode{12, 16, media::glyph8x16}, Mode{7, 8, media::glyph8x8}}) {
        screen.setScreen(m.mode);
        fillScreen(screen, 6);
        screen.locate(3, 2);
        screen.printText("A\x84");
        expectOpaqueGlyph(fb(), 3, 2, m.glyph('A'), m.cellHeight);
        expectOpaqueGlyph(fb(), 3, 3, m.glyph(0x84), m.cellHeight);
        // The neighbours keep the colour under the text.
        EXPECT_EQ(fb().pixel(7, 2 * m.cellHeight), 6);
        // The two characters cover x 8 to 23, so x 7 and 24 are the nearest pixels outside. For
        // 16-pixel cells the nearest ones above and below are y 31 and 48.
        EXPECT_EQ(fb().pixel(24, 2 * m.cellHeight), 6);
        EXPECT_EQ(fb().pixel(8, 2 * m.cellHeight - 1), 6);
        EXPECT_EQ(fb().pixel(8, 3 * m.cellHeight), 6);
    }
}

TEST_F(ScreenTest, GraphicsScrollingMovesPixelRowsAndBlanksTheRowAboveTheLast) {
    screen.setScreen(7);
    fillScreen(screen, 4);
    screen.locate(2, 1);
    screen.printText("Q");
    screen.locate(24, 1);
    // From row 24 this scrolls by one text row, 8 pixel rows here, which carries the "Q" from row
    // 2 to row 1.
    screen.endLine();
    expectOpaqueGlyph(fb(), 1, 1, media::glyph8x8('Q'), 8);
    // Samples nine columns across the width. Row 24 covers y 184 to 191, so y 183 is the last line
    // of row 23 and y 192 the first of row 25.
    for (int x = 0; x < 320; x += 37) {
        EXPECT_EQ(fb().pixel(x, 23 * 8), 0);      // row 24 blanked
        EXPECT_EQ(fb().pixel(x, 23 * 8 - 1), 4);  // row 23 came from row 24
        EXPECT_EQ(fb().pixel(x, 24 * 8), 4);      // the last row untouched
    }
    // The part of row 2 beside the "Q" still had the fill colour, and it must arrive in row 1
    // unchanged.
    EXPECT_EQ(fb().pixel(100, 0), 4);
}

TEST_F(ScreenTest, PendingBreakIsHonouredBeforeAnythingIsWritten) {
    screen.setScreen(0);
    // Two keys are put in the queue, one plain and one with a zero first byte, so that the later
    // check shows the break discards waiting keys as well as clearing the request.
    host.typeKey(0, {'a', 0x1e});
    host.typeKey(0, {0, 0x48});
    host.requestBreakAt(0);
    const uint64_t version = fb().version;
    EXPECT_THROW(screen.printText("x"), media::BreakExit);
    EXPECT_EQ(fb().version, version);
    EXPECT_EQ(rowText(fb(), 1), std::string(80, ' '));
    EXPECT_FALSE(host.breakRequested());
    EXPECT_FALSE(host.keyWaiting());

    // Number output has to honour the request before writing too, so it is tested separately from
    // text.
    host.requestBreakAt(0);
    EXPECT_THROW(screen.printNumber(1), media::BreakExit);
    EXPECT_EQ(rowText(fb(), 1), std::string(80, ' '));
    screen.printText("y");  // the request is gone once honoured
    EXPECT_EQ(rowText(fb(), 1), padded("y", 80));
}

TEST_F(ScreenTest, OperationsAreTracedAndChangesReported) {
    std::ostringstream trace;
    host.setTraceOutput(&trace);
    screen.setScreen(12);
    EXPECT_EQ(host.lastFramebuffer(), &fb());
    const uint64_t before = fb().version;
    screen.locate(26, 18);
    screen.printNumber(1);
    EXPECT_GT(fb().version, before);
    screen.printText("Ende \x84");
    screen.endLine();
    screen.clearScreen();
    screen.setScreen(0);
    screen.setWidth(80);
    // A number is traced as the text it prints, with its blanks, and character 0x84 appears as the
    // raw byte. setWidth is traced even though the screen already has 80 columns and nothing
    // changes.
    EXPECT_EQ(trace.str(),
              "0.0 setScreen 12\n"
              "0.0 locate 26 18\n"
              "0.0 print \" 1 \"\n"
              "0.0 print \"Ende \x84\"\n"
              "0.0 endLine\n"
              "0.0 clearScreen\n"
              "0.0 setScreen 0\n"
              "0.0 setWidth 80\n");
}

// The fonts come from real character sets: every printable ASCII glyph has
// ink and differs from the others; the blank and block characters are what
// the display shows.
TEST(Font, CharacterSetsHoldDistinctGlyphs) {
    struct Set {
        const uint8_t* (*glyph)(uint8_t);
        int height;
    };
    for (const Set s : {Set{media::glyph8x8, 8}, Set{media::glyph8x16, 16}}) {
        // Created anew for each font, since glyphs have to differ only within one character set.
        std::set<std::string> seen;
        for (int code = 0x21; code <= 0x7E; ++code) {
            // The length is given explicitly because glyph rows may be zero bytes, which would
            // otherwise end the string early.
            const std::string rows(reinterpret_cast<const char*>(s.glyph(static_cast<uint8_t>(code))),
                                   static_cast<size_t>(s.height));
            EXPECT_NE(rows, std::string(static_cast<size_t>(s.height), '\0')) << "code " << code;
            EXPECT_TRUE(seen.insert(rows).second) << "code " << code << " repeats a glyph";
        }
        // Letters that only a code page 437 set has, including those filled in
        // from the other size.
        for (const int code : {0x01, 0x7F, 0x84, 0x8E, 0x94, 0x99, 0x9A, 0x9E, 0xA9, 0xE1, 0xEC, 0xEF, 0xF0}) {
            const uint8_t* g = s.glyph(static_cast<uint8_t>(code));
            EXPECT_NE(std::string(reinterpret_cast<const char*>(g), static_cast<size_t>(s.height)),
                      std::string(static_cast<size_t>(s.height), '\0'))
                << "code " << code;
        }
        for (int y = 0; y < s.height; ++y) {
            EXPECT_EQ(s.glyph(' ')[y], 0);
            EXPECT_EQ(s.glyph(0xDB)[y], 0xFF);
            // 0xDC is the lower half block: at height 8, rows 0 to 3 are empty and rows 4 to 7
            // full. 0xDD below is the left half, four set pixels in each row.
            EXPECT_EQ(s.glyph(0xDC)[y], y < s.height / 2 ? 0x00 : 0xFF);
            EXPECT_EQ(s.glyph(0xDD)[y], 0xF0);
        }
    }
    // The accented letter must have a glyph of its own and not reuse that of the plain one.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(media::glyph8x16(0x84)), 16),
              std::string(reinterpret_cast<const char*>(media::glyph8x16('a')), 16));
}

uint32_t rgb(int index) {
    const auto c = media::kPalette[static_cast<size_t>(index)];
    // Packs the colour as 0xRRGGBB, the form of the rendered pixels. The parts are widened before
    // shifting, and the shifts bind tighter than the ors.
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

TEST(Render, TextModeIsDrawnWithThe8x16FontInAttributeColours) {
    Framebuffer fb;
    fb.columns = 40;
    fb.rows = 25;
    fb.cells.assign(size_t{40} * 25, 0x0720);
    // Cell 41 is row 2, column 2 of 40 columns. In 0x9E the low four bits give foreground 14, the
    // next three background 1, and the top bit must not turn the background into 9.
    fb.cells[41] = static_cast<uint16_t>('A' | 0x9E << 8);  // blink bit, background 1, foreground 14
    const media::RgbImage image = media::renderFramebuffer(fb);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 400);
    const uint8_t* glyph = media::glyph8x16('A');
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint32_t expected = (glyph[y] >> (7 - x)) & 1 ? rgb(14) : rgb(1);
            ASSERT_EQ(image.pixels[static_cast<size_t>(16 + y) * 320 + 8 + x], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(image.pixels[0], rgb(0));

    // The cells are assigned again along with the column count, because the grid must hold columns
    // times rows entries. Eighty cells of 8 pixels make the width 640.
    fb.columns = 80;
    fb.cells.assign(size_t{80} * 25, 0x0720);
    EXPECT_EQ(media::renderFramebuffer(fb).width, 640);
}

TEST(Render, GraphicsModesUseThePaletteAtPixelSize) {
    hosts::HeadlessHost host;
    Screen screen(host);
    screen.setScreen(7);
    std::vector<uint8_t> colours(16);
    for (int i = 0; i < 16; ++i) colours[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Starting at x 3, the strip covers x 3 to 18 and so does not line up with the 8-pixel bytes
    // of the planes.
    media::putImage(screen, 3, 2, media::ImageBlock{"strip", media::encodeImageBlock(16, 1, colours)},
                    media::PutAction::Copy);
    const media::RgbImage image = media::renderFramebuffer(screen.framebuffer());
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(image.pixels[2 * 320 + 3 + i], rgb(i)) << i;
    // The loop compares the image with the palette itself, so a wrong palette entry would pass
    // there. This pins one entry to a fixed value.
    EXPECT_EQ(rgb(6), 0xAA5500u);
}

}  // namespace
