#pragma once
// What the screen service draws into and the hosts present: a grid of text
// cells in the text mode, four bit planes in the graphics modes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct Framebuffer {
    bool graphics = false;

    // Text grid of the mode (text mode 80x25 or 40x25; mode 7 40x25; mode 12 80x30).
    int columns = 80;
    int rows = 25;
    // Text mode only: row-major, character in the low byte, attribute in the high.
    std::vector<uint16_t> cells;

    // Graphics modes only: pixel size and the planes. Plane p, row y, byte
    // x / 8 is planes[p][y * stride + x / 8]; bit 7 is the leftmost pixel.
    int width = 0;
    int height = 0;
    int stride = 0;
    std::array<std::vector<uint8_t>, 4> planes;

    // Bumped on every change, so a host can tell whether to present.
    uint64_t version = 0;

    uint8_t pixel(int x, int y) const {
        const size_t at = static_cast<size_t>(y) * stride + x / 8;
        const int bit = 7 - (x % 8);
        return static_cast<uint8_t>(((planes[3][at] >> bit) & 1) << 3 | ((planes[2][at] >> bit) & 1) << 2 |
                                    ((planes[1][at] >> bit) & 1) << 1 | ((planes[0][at] >> bit) & 1));
    }
};

}  // namespace media
