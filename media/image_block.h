#pragma once
// Image blocks: pictures as arrays of 16-bit integers (width, height, then
// per row four plane rows, plane 3 first), drawn with putImage.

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

}  // namespace media
