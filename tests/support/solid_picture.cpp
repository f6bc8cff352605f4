/*
 * Builds the planar data of a one-colour picture: all pixels share the same colour bits, so each
 * plane row is one repeated byte, and the bytes are then packed in pairs.
 */
#include "tests/support/solid_picture.h"

#include <cstddef>

namespace testsupport {

std::vector<int16_t> solidPicture(int width, int height, int colour) {
    // Rounds up to whole bytes: width 8 gives 1, width 9 gives 2.
    const int bytesPerPlaneRow = (width - 1) / 8 + 1;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t{4} * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPlaneRow));
    for (int y = 0; y < height; ++y) {
        for (int plane = 3; plane >= 0; --plane) {
            // Colour 5 fills planes 2 and 0.
            const uint8_t fill = (colour >> plane) & 1 ? 0xFF : 0x00;
            bytes.insert(bytes.end(), static_cast<size_t>(bytesPerPlaneRow), fill);
        }
    }
    if (bytes.size() % 2) bytes.push_back(0);
    std::vector<int16_t> values{static_cast<int16_t>(width), static_cast<int16_t>(height)};
    for (size_t i = 0; i < bytes.size(); i += 2) {
        values.push_back(static_cast<int16_t>(static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8)));
    }
    return values;
}

}  // namespace testsupport
