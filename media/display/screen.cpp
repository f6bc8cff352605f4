/*
 * Keeps one framebuffer, either character cells or four bit planes, and moves a 1-based cursor
 * over it as text is written. Both print methods end in write, which places characters through
 * drawCharacter and wraps through newLine, which in turn scrolls when the cursor is low enough.
 * Mode and width changes that really switch go through switchTo, which rebuilds the framebuffer
 * and resets cursor and colours. Public calls that alter the picture finish with changed, so the
 * host is told after the drawing is done. Numbers become text in numberText, which uses no screen
 * state.
 */
#include "media/display/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/display/font.h"
#include "media/host.h"
#include "media/input/break_request.h"
#include "media/service_error.h"

namespace media {
namespace {

// Hardware modes. The text mode of the system at start-up has its own value
// so that the first setScreen(0) counts as a switch and clears the screen.
constexpr int kStartupText = -1;
constexpr int kText40 = 0x00;
constexpr int kText80 = 0x02;
constexpr int kGraphics320 = 0x0D;
constexpr int kGraphics640 = 0x12;

constexpr uint8_t kBlank = ' ';
constexpr int kDefaultAttribute = 7;
constexpr int kDefaultTextColour = 15;

// The attribute sits in the high byte: a blank with attribute 7 is 0x0720.
uint16_t textCell(uint8_t character, int attribute) { return static_cast<uint16_t>(character | (attribute << 8)); }

void setUpText(Framebuffer& fb, int columns) {
    fb.graphics = false;
    fb.columns = columns;
    fb.rows = 25;
    fb.cells.assign(static_cast<size_t>(columns) * 25, textCell(kBlank, kDefaultAttribute));
    fb.width = fb.height = fb.stride = 0;
    for (auto& plane : fb.planes) plane.clear();
}

void setUpGraphics(Framebuffer& fb, int width, int height, int columns, int rows) {
    fb.graphics = true;
    fb.columns = columns;
    fb.rows = rows;
    fb.cells.clear();
    fb.width = width;
    fb.height = height;
    // One bit per pixel in each plane: 640 pixels take 80 bytes a row, and 480 rows make 38400
    // bytes a plane.
    fb.stride = width / 8;
    for (auto& plane : fb.planes) plane.assign(static_cast<size_t>(fb.stride) * height, 0);
}

int cellHeight(const Framebuffer& fb) { return fb.height / fb.rows; }

}  // namespace

Screen::Screen(Host& host) : host_(host) {
    setUpText(fb_, 80);
    hardwareMode_ = kStartupText;
    changed();
}

void Screen::changed() {
    ++fb_.version;
    host_.framebufferChanged(fb_);
}

void Screen::switchTo(int hardwareMode) {
    switch (hardwareMode) {
        case kText40: setUpText(fb_, 40); break;
        case kText80: setUpText(fb_, 80); break;
        case kGraphics320: setUpGraphics(fb_, 320, 200, 40, 25); break;
        case kGraphics640: setUpGraphics(fb_, 640, 480, 80, 30); break;
    }
    hardwareMode_ = hardwareMode;
    cursorRow_ = 1;
    cursorColumn_ = 1;
    textAttribute_ = kDefaultAttribute;
    textColour_ = kDefaultTextColour;
    changed();
}

void Screen::setScreen(int mode) {
    int wanted;
    switch (mode) {
        // Text keeps a 40-column grid, so mode 0 after mode 7 gives 40 columns and after mode 12
        // gives 80.
        case 0: wanted = fb_.columns == 40 ? kText40 : kText80; break;
        case 7: wanted = kGraphics320; break;
        case 12: wanted = kGraphics640; break;
        default: throw ServiceError(kIllegalFunctionCall);
    }
    if (host_.tracing()) host_.trace("setScreen " + std::to_string(mode));
    mode_ = mode;
    if (wanted == hardwareMode_) {
        // Same mode: the picture, the cursor and the attribute stay; the
        // viewport is the whole screen in every mode, so only the colour resets.
        textColour_ = kDefaultTextColour;
        return;
    }
    switchTo(wanted);
}

void Screen::setWidth(int columns) {
    // Tested before the error check, so the current width is accepted in graphics modes too and
    // leaves the picture alone.
    if (columns == fb_.columns) {
        if (host_.tracing()) host_.trace("setWidth " + std::to_string(columns));
        return;
    }
    if ((columns != 40 && columns != 80) || fb_.graphics) throw ServiceError(kIllegalFunctionCall);
    if (host_.tracing()) host_.trace("setWidth " + std::to_string(columns));
    switchTo(columns == 40 ? kText40 : kText80);
}

void Screen::clearScreen() {
    if (host_.tracing()) host_.trace("clearScreen");
    if (fb_.graphics) {
        for (auto& plane : fb_.planes) std::fill(plane.begin(), plane.end(), 0);
    } else {
        std::fill(fb_.cells.begin(), fb_.cells.end(), textCell(kBlank, kDefaultAttribute));
    }
    cursorRow_ = 1;
    cursorColumn_ = 1;
    changed();
}

void Screen::locate(int row, int column) {
    if (row < 1 || row > fb_.rows || column < 1 || column > fb_.columns) throw ServiceError(kIllegalFunctionCall);
    if (host_.tracing()) host_.trace("locate " + std::to_string(row) + " " + std::to_string(column));
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Screen::printText(std::string_view text) {
    honourBreakRequest(host_);
    write(text);
}

void Screen::printNumber(float value) {
    honourBreakRequest(host_);
    write(numberText(value) + ' ');
}

void Screen::endLine() {
    if (host_.tracing()) host_.trace("endLine");
    newLine();
    changed();
}

void Screen::write(std::string_view text) {
    if (host_.tracing()) {
        std::string line = "print \"";
        line.append(text);
        line += '"';
        host_.trace(line);
    }
    const int n = static_cast<int>(text.size());
    // A text that fits a whole line but not the rest of this one moves down unsplit: at column 78
    // of 80, three characters stay and four wrap. Longer texts start at the cursor and break at
    // the edge.
    if (cursorColumn_ + n - 1 > fb_.columns && n <= fb_.columns) newLine();
    for (const char c : text) {
        drawCharacter(static_cast<uint8_t>(c));
        // Wrapping at once after the last column keeps the cursor inside the grid, which
        // drawCharacter relies on for its unchecked indexing.
        if (cursorColumn_ == fb_.columns) {
            newLine();
        } else {
            ++cursorColumn_;
        }
    }
    changed();
}

void Screen::drawCharacter(uint8_t code) {
    const int row = cursorRow_ - 1;
    const int column = cursorColumn_ - 1;
    if (!fb_.graphics) {
        fb_.cells[static_cast<size_t>(row) * fb_.columns + column] = textCell(code, textAttribute_);
        return;
    }
    // Cells start on byte boundaries, so each glyph row is one byte per
    // plane; opaque: the planes of the text colour take the glyph, the
    // others are cleared.
    const int height = cellHeight(fb_);
    const uint8_t* glyph = height == 8 ? glyph8x8(code) : glyph8x16(code);
    for (int p = 0; p < 4; ++p) {
        const bool set = (textColour_ >> p) & 1;
        uint8_t* at = fb_.planes[p].data() + static_cast<size_t>(row) * height * fb_.stride + column;
        for (int y = 0; y < height; ++y) at[static_cast<size_t>(y) * fb_.stride] = set ? glyph[y] : 0;
    }
}

void Screen::newLine() {
    cursorColumn_ = 1;
    // Rows 1 to rows - 1 scroll; the last row is never written by scrolling.
    if (cursorRow_ + 1 < fb_.rows) {
        ++cursorRow_;
        return;
    }
    // With 25 rows, a cursor on row 24 scrolls and stays on 24; one that locate put on row 25 also
    // scrolls and returns to 24.
    scrollUp();
    cursorRow_ = fb_.rows - 1;
}

void Screen::scrollUp() {
    const int last = fb_.rows - 1;  // the last row of the scrolling area, 1-based
    if (!fb_.graphics) {
        const size_t width = static_cast<size_t>(fb_.columns);
        auto rowStart = [&](int row) { return fb_.cells.begin() + static_cast<ptrdiff_t>((row - 1) * width); };
        // Overlapping ranges are fine here because the copy runs forward to a lower position; the
        // end iterator leaves the last row out.
        std::copy(rowStart(2), rowStart(last + 1), rowStart(1));
        std::fill(rowStart(last), rowStart(last + 1), textCell(kBlank, kDefaultAttribute));
        return;
    }
    const size_t rowBytes = static_cast<size_t>(cellHeight(fb_)) * fb_.stride;
    for (auto& plane : fb_.planes) {
        uint8_t* base = plane.data();
        // In 320 x 200, rowBytes is 320 and last is 24, so 23 text rows move up and row 24 is
        // cleared; the ranges overlap, hence memmove.
        std::memmove(base, base + rowBytes, rowBytes * (last - 1));
        std::memset(base + rowBytes * (last - 1), 0, rowBytes);
    }
}

std::string numberText(float value) {
    if (!std::isfinite(value)) throw ServiceError(kOverflow);
    std::string out(1, value < 0 ? '-' : ' ');
    // Negative zero is not below 0, so it also prints as a blank and 0.
    if (value == 0) return out + '0';

    // A float converts to double exactly, so "%.6e" rounds the true value to
    // 7 significant digits (exact ties go to even in the default rounding mode).
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(value)));
    std::string digits(1, buf[0]);
    digits.append(buf + 2, 6);
    const int exponent10 = std::atoi(std::strchr(buf, 'e') + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int k = static_cast<int>(digits.size());
    // 12.5 formats as 1.250000e+01, giving digits 125, k 3 and e 2.
    const int e = exponent10 + 1;  // digits before the point: value = 0.digits x 10^e
    // 1200 has digits 12 and e 4, so two zeros are added. 10000000 has e 8 and goes to the
    // exponent form, as 1E+7.
    if (k <= e && e <= 7) {
        out += digits;
        out.append(static_cast<size_t>(e - k), '0');
    } else if (k > e && k - e <= 7) {
        if (e > 0) {
            out.append(digits, 0, static_cast<size_t>(e));
            out += '.';
            out.append(digits, static_cast<size_t>(e));
        } else {
            // No zero stands before the point: 0.05 has digits 5 and e -1, giving .05.
            out += '.';
            out.append(static_cast<size_t>(-e), '0');
            out += digits;
        }
    } else {
        // 1.5e-10 has k 2 and e -9, so k - e is 11 and the text is 1.5E-10, its exponent unpadded.
        out += digits[0];
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += e - 1 < 0 ? '-' : '+';
        out += std::to_string(std::abs(e - 1));
    }
    return out;
}

}  // namespace media
