/*
 * Scales a picture by table: for each output column and row, configure() works out once which one
 * or two source pixels it reads and how they are weighted. affected() turns a changed source
 * rectangle into the output area that reads it, and scale() fills such an area, blending across
 * and then down. configure() must come first, and again whenever the source size or the layout's
 * size or multiples change.
 */
#include "hosts/sdl/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace hosts {

namespace {

// Blends two 0x00RRGGBB colours, b weighted w / 256.
uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    if (w == 0 || a == b) return a;
    const uint32_t v = 256 - w;
    // Red and blue share one multiplication. The weights add up to 256, so a channel reaches at
    // most 255 * 256 + 128, which fits in 16 bits and cannot spill into its neighbour. The added
    // 0x80 rounds to nearest: 0 and 255 at w = 128 give 128.
    const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * w + 0x800080) >> 8) & 0xFF00FF;
    const uint32_t g = (((a & 0x00FF00) * v + (b & 0x00FF00) * w + 0x008000) >> 8) & 0x00FF00;
    return rb | g;
}

}  // namespace

// With source 2, scale 2 and output 5 the enlargement is 4 wide. Output 2 samples at 2.5 * 4 / 5 -
// 0.5 = 1.5, between enlarged pixels 1 and 2, so it blends source pixels 0 and 1 with weight 128.
// The other four outputs fall within one block and blend nothing.
std::vector<SharpScaler::Tap> SharpScaler::taps(int source, int scale, int output) {
    std::vector<Tap> result(static_cast<size_t>(output));
    const int enlarged = source * scale;
    for (int o = 0; o < output; ++o) {
        if (enlarged == output) {
            result[o] = {o / scale, o / scale, 0};
            continue;
        }
        // The centre of output pixel o in the enlarged image's pixel grid,
        // as a bilinear filter samples it.
        const double u = std::clamp((o + 0.5) * enlarged / output - 0.5, 0.0, enlarged - 1.0);
        const int u0 = static_cast<int>(u);
        const int u1 = std::min(u0 + 1, enlarged - 1);
        const int first = u0 / scale, second = u1 / scale;
        const auto weight = static_cast<uint32_t>(std::lround((u - u0) * 256.0));
        // Rounding can bring the weight to 0 or 256. Such taps name just the one pixel they use,
        // so affected() does not count the other as read.
        result[o] = first == second || weight == 0 ? Tap{first, first, 0}
                    : weight >= 256                ? Tap{second, second, 0}
                                                   : Tap{first, second, weight};
    }
    return result;
}

void SharpScaler::configure(int srcWidth, int srcHeight, const media::PictureLayout& layout) {
    srcWidth_ = srcWidth;
    srcHeight_ = srcHeight;
    layout_ = layout;
    columns_ = taps(srcWidth, layout.scaleX, layout.width);
    rows_ = taps(srcHeight, layout.scaleY, layout.height);
}

bool SharpScaler::configuredFor(int srcWidth, int srcHeight, const media::PictureLayout& layout) const {
    // The layout's position is left out, as the tables are relative to the picture's corner.
    return srcWidth == srcWidth_ && srcHeight == srcHeight_ && layout.width == layout_.width &&
           layout.height == layout_.height && layout.scaleX == layout_.scaleX && layout.scaleY == layout_.scaleY;
}

// Taps only move forward, so the outputs that read [from, to) are one run.
void SharpScaler::span(const std::vector<Tap>& taps, int from, int to, int& begin, int& end) {
    const auto reads = [&](const Tap& t) { return t.second >= from && t.first < to; };
    const auto first = std::find_if(taps.begin(), taps.end(), reads);
    const auto last = std::find_if(taps.rbegin(), taps.rend(), reads);
    begin = static_cast<int>(first - taps.begin());
    // The reverse search yields one past the last match. In the example at taps(), source pixel 1
    // is read by outputs 2 to 4, giving begin 2 and end 5; with no match the run is empty.
    end = first == taps.end() ? begin : static_cast<int>(taps.rend() - last);
}

PixelRect SharpScaler::affected(const PixelRect& source) const {
    if (source.empty()) return {};
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    span(columns_, source.x, source.x + source.width, x0, x1);
    span(rows_, source.y, source.y + source.height, y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void SharpScaler::scale(const media::RgbImage& source, const PixelRect& area, uint32_t* out, int pitch) const {
    for (int y = 0; y < area.height; ++y) {
        const Tap& row = rows_[static_cast<size_t>(area.y) + static_cast<size_t>(y)];
        const uint32_t* upper = source.pixels.data() + static_cast<size_t>(row.first) * source.width;
        const uint32_t* lower = source.pixels.data() + static_cast<size_t>(row.second) * source.width;
        uint32_t* line = out + static_cast<ptrdiff_t>(y) * pitch;
        for (int x = 0; x < area.width; ++x) {
            const Tap& column = columns_[static_cast<size_t>(area.x) + static_cast<size_t>(x)];
            const uint32_t top = blend(upper[column.first], upper[column.second], column.weight);
            // An unblended row needs no second horizontal blend.
            if (row.weight == 0) {
                line[x] = top;
                continue;
            }
            const uint32_t bottom = blend(lower[column.first], lower[column.second], column.weight);
            line[x] = blend(top, bottom, row.weight);
        }
    }
}

}  // namespace hosts
