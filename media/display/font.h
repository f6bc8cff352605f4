#pragma once
// Code page 437 character sets: 8x8 cells for mode 7, 8x16 for mode 12 and
// the text mode. Each glyph is one byte per row, bit 7 the leftmost pixel.

#include <cstdint>

namespace media {

const uint8_t* glyph8x8(uint8_t code);   // 8 bytes
const uint8_t* glyph8x16(uint8_t code);  // 16 bytes

}  // namespace media
