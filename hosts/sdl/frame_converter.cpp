/*
 * Diffs each framebuffer against a saved copy of the planes or cells behind the current picture.
 * update() picks the path: a full render when mode or size differs, otherwise a plane diff for
 * graphics or a pixel diff for text. Each path refreshes the saved source along with the picture,
 * because the next diff relies on the two agreeing.
 */
#include "hosts/sdl/frame_converter.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "media/display/palette.h"

namespace hosts {

namespace {

uint32_t packed(const media::Rgb& c) {
    return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// Grows the box [x0, x1) x [y0, y1) by a row's changed span.
struct Box {
    // The inverted start values let the first add() set all four edges. An x1 still at -1 means no
    // row was added, and rect() then returns an empty rectangle.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    void add(int xBegin, int xEnd, int y) {
        x0 = std::min(x0, xBegin);
        x1 = std::max(x1, xEnd);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
    }
    PixelRect rect() const { return x1 < 0 ? PixelRect{} : PixelRect{x0, y0, x1 - x0, y1 - y0}; }
};

}  // namespace

PixelRect FrameConverter::update(const media::Framebuffer& fb) {
    // For text the cell count alone is not enough: 80 x 25 and 40 x 50 both hold 2000 cells, so
    // the width is compared too.
    const bool sameMode = havePicture_ && graphics_ == fb.graphics &&
                          (fb.graphics ? picture_.width == fb.width && picture_.height == fb.height &&
                                             planes_[0].size() == fb.planes[0].size()
                                       : cells_.size() == fb.cells.size() && picture_.width == fb.columns * 8);
    if (!sameMode) {
        picture_ = media::renderFramebuffer(fb);
        graphics_ = fb.graphics;
        planes_ = fb.planes;
        cells_ = fb.cells;
        havePicture_ = true;
        return {0, 0, picture_.width, picture_.height};
    }
    return fb.graphics ? updateGraphics(fb) : updateText(fb);
}

// Compares the planes byte by byte (eight pixels each) and converts only
// the changed span of each row.
PixelRect FrameConverter::updateGraphics(const media::Framebuffer& fb) {
    Box box;
    for (int y = 0; y < fb.height; ++y) {
        const size_t row = static_cast<size_t>(y) * fb.stride;
        int first = fb.stride, last = -1;
        for (int p = 0; p < 4; ++p) {
            const uint8_t* now = fb.planes[p].data() + row;
            const uint8_t* was = planes_[p].data() + row;
            for (int i = 0; i < fb.stride; ++i) {
                if (now[i] != was[i]) {
                    first = std::min(first, i);
                    last = std::max(last, i);
                }
            }
        }
        if (last < 0) continue;
        // Changed bytes 2 to 4 give pixels 16 up to but not including 40. The min drops the unused
        // bits of a last byte that reaches past the width.
        const int xBegin = first * 8, xEnd = std::min(fb.width, (last + 1) * 8);
        uint32_t* out = picture_.pixels.data() + static_cast<size_t>(y) * picture_.width;
        for (int x = xBegin; x < xEnd; ++x) out[x] = packed(media::kPalette[fb.pixel(x, y)]);
        // All four planes are copied over the joint span, even if only one differed, since a
        // pixel's colour draws on all of them.
        for (int p = 0; p < 4; ++p) {
            std::copy_n(fb.planes[p].data() + row + first, last + 1 - first, planes_[p].data() + row + first);
        }
        box.add(xBegin, xEnd, y);
    }
    return box.rect();
}

// Text screens change seldom and in whole cells: drawn anew and compared.
PixelRect FrameConverter::updateText(const media::Framebuffer& fb) {
    if (fb.cells == cells_) return {};
    media::RgbImage next = media::renderFramebuffer(fb);
    Box box;
    for (int y = 0; y < next.height; ++y) {
        const uint32_t* now = next.pixels.data() + static_cast<size_t>(y) * next.width;
        const uint32_t* was = picture_.pixels.data() + static_cast<size_t>(y) * next.width;
        int first = -1, last = -1;
        for (int x = 0; x < next.width; ++x) {
            if (now[x] == was[x]) continue;
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) box.add(first, last + 1, y);
    }
    // Replaced only after the loop, which still reads the old pixels. If cells differ but no pixel
    // does, the rectangle is empty, yet the new cells are kept so the next call can return early.
    picture_ = std::move(next);
    cells_ = fb.cells;
    return box.rect();
}

}  // namespace hosts
