#pragma once
// Image blocks: pictures as arrays of 16-bit integers (width, height, then
// per row four plane rows, plane 3 first), drawn with putImage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace media {

class Screen;

struct ImageBlock {
    std::string name;             // the picture's file name, for traces
    std::vector<int16_t> values;  // empty: never allocated
};

enum class PutAction { Xor = 0, Or = 1, And = 2, Copy = 3, CopyInverted = 4 };

const char* putActionName(PutAction action);

// Draws the block with its top-left pixel at (x, y), rounded ties-to-even.
// Error 5 in the text mode, for a never-allocated block, or when any corner
// falls outside the screen; nothing is clipped and nothing is drawn then.
void putImage(Screen& screen, double x, double y, const ImageBlock& block, PutAction action);

// Building and reading blocks, for tools and tests. Colour indices are
// row-major, one byte (0..15) per pixel.
//
// The integers a block of width x height pixels takes (both at least 1).
size_t imageBlockSize(int width, int height);
// The block's integers: width, height, then the plane rows.
std::vector<int16_t> encodeImageBlock(int width, int height, const std::vector<uint8_t>& indices);
// The colour indices of the block in values; error 5 for a width or height
// below 1 or fewer integers than the block needs.
std::vector<uint8_t> decodeImageBlock(const std::vector<int16_t>& values);

}  // namespace media
