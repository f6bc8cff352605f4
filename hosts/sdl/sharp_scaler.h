#pragma once
// Sharp scaling on the CPU: every source pixel is first enlarged to a block
// of whole multiples (nearest neighbour), and that enlargement is then
// smoothed bilinearly to the picture's final size, so edges stay crisp and
// rows stay even. When the picture is an exact multiple nothing is blended.

#include <cstdint>
#include <vector>

#include "hosts/sdl/frame_converter.h"
#include "media/display/picture_layout.h"

namespace hosts {

class SharpScaler {
public:
    // Prepares the look-up tables for a source of srcWidth x srcHeight shown
    // with the given layout.
    void configure(int srcWidth, int srcHeight, const media::PictureLayout& layout);
    bool configuredFor(int srcWidth, int srcHeight, const media::PictureLayout& layout) const;

    // The part of the picture (relative to its top-left corner) whose
    // pixels depend on the given source rectangle.
    PixelRect affected(const PixelRect& source) const;

    // Writes the pixels of `area` (relative to the picture) as 0x00RRGGBB,
    // row after row `pitch` pixels apart, starting at out.
    void scale(const media::RgbImage& source, const PixelRect& area, uint32_t* out, int pitch) const;

private:
    // Where one output column (or row) takes its colour from: source
    // pixels `first` and `second`, the second weighted `weight` / 256.
    struct Tap {
        int first;
        int second;
        uint32_t weight;
    };
    static std::vector<Tap> taps(int source, int scale, int output);
    static void span(const std::vector<Tap>& taps, int from, int to, int& begin, int& end);

    int srcWidth_ = 0, srcHeight_ = 0;
    media::PictureLayout layout_;
    std::vector<Tap> columns_, rows_;
};

}  // namespace hosts
