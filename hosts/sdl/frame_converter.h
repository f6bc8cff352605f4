#pragma once
// Keeps the RGB picture of the framebuffer last presented and brings it up
// to date, telling which rectangle of it changed, so that a present converts
// and sends only that part.

#include <array>
#include <cstdint>
#include <vector>

#include "media/display/render.h"
#include "media/framebuffer.h"

namespace hosts {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

class FrameConverter {
public:
    // Converts what changed since the last call; the changed rectangle of
    // picture(), all of it when the size or the mode changed.
    PixelRect update(const media::Framebuffer& fb);
    const media::RgbImage& picture() const { return picture_; }
    // Forgets the last picture: the next update converts everything.
    void reset() { havePicture_ = false; }

private:
    PixelRect updateGraphics(const media::Framebuffer& fb);
    PixelRect updateText(const media::Framebuffer& fb);

    media::RgbImage picture_;
    bool havePicture_ = false;
    bool graphics_ = false;
    // The planes or cells the picture was made from.
    std::array<std::vector<uint8_t>, 4> planes_;
    std::vector<uint16_t> cells_;
};

}  // namespace hosts
