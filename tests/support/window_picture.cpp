/*
 * Counts differing pixels by sampling the window once for each expected pixel, so the two images
 * may differ in size.
 */
#include "tests/support/window_picture.h"

#include <cstdint>
#include <cstdlib>

namespace testsupport {

size_t mismatches(const media::RgbImage& window, const media::RgbImage& expected) {
    if (window.width <= 0 || expected.width <= 0) return SIZE_MAX;
    size_t wrong = 0;
    for (int y = 0; y < expected.height; ++y) {
        // At double height, row 0 samples window row 1 and row 199 samples row 399.
        const int wy = static_cast<int>((y + 0.5) * window.height / expected.height);
        for (int x = 0; x < expected.width; ++x) {
            const int wx = static_cast<int>((x + 0.5) * window.width / expected.width);
            const uint32_t a = window.pixels[static_cast<size_t>(wy) * window.width + wx];
            const uint32_t b = expected.pixels[static_cast<size_t>(y) * expected.width + x];
            for (int shift : {0, 8, 16}) {
                // Each colour byte may differ by up to 2; a pixel counts once however many differ.
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) {
                    ++wrong;
                    break;
                }
            }
        }
    }
    return wrong;
}

}  // namespace testsupport
