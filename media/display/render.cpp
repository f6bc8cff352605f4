/*
 * Converts a framebuffer to packed RGB by one of two paths, chosen by its graphics flag. The
 * graphics path looks up each pixel's index in kPalette; the text path expands each cell through
 * the font and the same palette. Both size the pixel array up front and leave the framebuffer
 * untouched.
 */
#include "media/display/render.h"

#include <cstddef>

#include "media/display/font.h"
#include "media/display/palette.h"

namespace media {
namespace {

uint32_t packed(const Rgb& c) { return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b; }

RgbImage renderGraphics(const Framebuffer& fb) {
    RgbImage image{fb.width, fb.height, {}};
    image.pixels.resize(static_cast<size_t>(fb.width) * fb.height);
    for (int y = 0; y < fb.height; ++y) {
        for (int x = 0; x < fb.width; ++x) {
            image.pixels[static_cast<size_t>(y) * fb.width + x] = packed(kPalette[fb.pixel(x, y)]);
        }
    }
    return image;
}

// Each cell in the 8x16 font: low four attribute bits the foreground, the next
// three the background. The blink bit is not shown.
RgbImage renderText(const Framebuffer& fb) {
    constexpr int kCellWidth = 8;
    constexpr int kCellHeight = 16;
    RgbImage image{fb.columns * kCellWidth, fb.rows * kCellHeight, {}};
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int row = 0; row < fb.rows; ++row) {
        for (int column = 0; column < fb.columns; ++column) {
            // The character is the low byte, the attribute the high byte: 0x1F41 is character 0x41
            // with foreground 15 on background 1.
            const uint16_t cell = fb.cells[static_cast<size_t>(row) * fb.columns + column];
            const uint8_t* glyph = glyph8x16(static_cast<uint8_t>(cell & 0xFF));
            const uint32_t fg = packed(kPalette[(cell >> 8) & 0x0F]);
            const uint32_t bg = packed(kPalette[(cell >> 12) & 0x07]);
            for (int y = 0; y < kCellHeight; ++y) {
                uint32_t* out = &image.pixels[static_cast<size_t>(row * kCellHeight + y) * image.width +
                                              static_cast<size_t>(column) * kCellWidth];
                // Bit 7 of a glyph byte is the leftmost pixel, so the shift runs from 7 down to 0
                // as x goes right.
                for (int x = 0; x < kCellWidth; ++x) out[x] = (glyph[y] >> (7 - x)) & 1 ? fg : bg;
            }
        }
    }
    return image;
}

}  // namespace

RgbImage renderFramebuffer(const Framebuffer& fb) { return fb.graphics ? renderGraphics(fb) : renderText(fb); }

}  // namespace media
