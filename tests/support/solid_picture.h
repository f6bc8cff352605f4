#pragma once
// The image block of a picture all of one colour, the fixtures' pictures:
// a pixel of a screenshot then tells which picture lies there.

#include <cstdint>
#include <vector>

namespace testsupport {

// The integers of a width x height block filled with one colour (0..15):
// width, height, then per row the four plane rows, plane 3 first, two bytes
// to an integer, low byte first.
std::vector<int16_t> solidPicture(int width, int height, int colour);

}  // namespace testsupport
