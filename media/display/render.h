#pragma once
// Turns a framebuffer into RGB pixels for presenting or saving: graphics
// modes at their pixel size, the text mode drawn with the 8x16 font
// (80x25 gives 640x400, 40x25 gives 320x400).

#include <cstdint>
#include <vector>

#include "media/framebuffer.h"

namespace media {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major
};

RgbImage renderFramebuffer(const Framebuffer& fb);

}  // namespace media
