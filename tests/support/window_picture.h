#pragma once
// Comparing what a window shows with the picture the headless runner made.

#include <cstddef>

#include "media/display/render.h"

namespace testsupport {

// Pixels of the expected picture that the window does not show: each source
// pixel is looked up at the centre of its area in the window, which the sharp
// scaling leaves unblended. SIZE_MAX if either image is empty.
size_t mismatches(const media::RgbImage& window, const media::RgbImage& expected);

}  // namespace testsupport
