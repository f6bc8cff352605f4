#pragma once
// Code page 437, the character set of the screen and the keyboard: the glyph
// each byte shows, as a Unicode code point, and the way back for typed text.

#include <cstdint>
#include <string>
#include <string_view>

namespace media::cp437 {

// The code point of the glyph byte `byte` shows on the screen. Bytes 0x01 to
// 0x1F and 0x7F show pictures, not control characters; byte 0 shows blank.
char16_t glyph(uint8_t byte);

// Screen bytes as UTF-8 text, one glyph per byte.
std::string toUtf8(std::string_view bytes);

// Typed UTF-8 text as code page 437 bytes. Code points below 0x80 keep their
// value (controls included); characters the code page lacks and malformed
// sequences are left out.
std::string fromUtf8(std::string_view utf8);

}  // namespace media::cp437
