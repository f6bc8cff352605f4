#pragma once
// PNG files for screenshots and picture sources (libpng). 8-bit RGB.

#include <filesystem>

#include "media/display/render.h"

namespace media {

// Throws std::runtime_error with a readable message on failure.
void writePng(const std::filesystem::path& path, const RgbImage& image);
RgbImage readPng(const std::filesystem::path& path);

}  // namespace media
