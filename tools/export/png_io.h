#pragma once
// PNG files for screenshots and picture sources (libpng). 8-bit RGB.

#include <filesystem>

#include "media/display/render.h"

namespace tools::exporting {

// The largest image readPng decodes; a header that claims more is refused
// before any pixel memory is taken.
struct PngSizeLimit {
    int width;
    int height;
};
// Far above every screenshot, yet small enough that decoding fits in memory.
inline constexpr PngSizeLimit kLargePng{4096, 4096};

// Throws std::runtime_error with a readable message on failure.
void writePng(const std::filesystem::path& path, const media::RgbImage& image);
media::RgbImage readPng(const std::filesystem::path& path, PngSizeLimit limit = kLargePng);

}  // namespace tools::exporting
