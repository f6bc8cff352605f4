#include "hosts/sdl/sdl_window_icon.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "media/display/palette.h"
#include "quaderrollen_version.h"

namespace hosts {
namespace {

constexpr size_t kIconSize = 32;

// The pixel art of art/icons/icon32.txt, one string a row: a hex digit is a
// palette colour, '.' is transparent.
constexpr const char* kIconRows[] = {
#include "window_icon_rows.inc"
};
static_assert(std::size(kIconRows) == kIconSize, "the icon is 32 rows of 32 pixels");

uint32_t argb(char c) {
    int index;
    if (c >= '0' && c <= '9')
        index = c - '0';
    else if (c >= 'a' && c <= 'f')
        index = c - 'a' + 10;
    else
        return 0;  // transparent
    const media::Rgb& rgb = media::kPalette[static_cast<size_t>(index)];
    return 0xFF000000u | static_cast<uint32_t>(rgb.r) << 16 | static_cast<uint32_t>(rgb.g) << 8 | rgb.b;
}

}  // namespace

void setWindowClass() {
    // SDL reads these when it opens the display; a value the user set wins.
    setenv("SDL_VIDEO_X11_WMCLASS", QR_APP_ID, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", QR_APP_ID, 0);
}

void setWindowIcon(SDL_Window* window) {
    std::vector<uint32_t> pixels(kIconSize * kIconSize, 0);
    for (size_t y = 0; y < kIconSize; ++y) {
        const char* row = kIconRows[y];
        const size_t length = std::strlen(row);
        for (size_t x = 0; x < kIconSize && x < length; ++x) pixels[y * kIconSize + x] = argb(row[x]);
    }
    constexpr int kSide = static_cast<int>(kIconSize);
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSide, kSide, 32, kSide * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;  // the window works without one
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace hosts
