#pragma once
// The game's window: the framebuffer of the mode in force as a 4:3 picture,
// letterboxed in black, kept sharp when scaled.

#include <SDL.h>

#include <cstdint>
#include <string>

#include "media/display/render.h"
#include "media/framebuffer.h"

namespace media {

// Where the picture goes in an output of the given size (in pixels), and the
// whole-number scale a source of srcWidth x srcHeight is first enlarged by,
// with nearest-neighbour, before it is smoothed to the last fraction. When
// the picture is a whole multiple of the source the second step is exact.
struct PictureLayout {
    int x = 0, y = 0, width = 0, height = 0;
    int scaleX = 1, scaleY = 1;
    bool exact = false;  // the picture is exactly the enlarged source
};
PictureLayout layoutPicture(int outWidth, int outHeight, int srcWidth, int srcHeight);

// The largest whole multiple of 640 x 480 that fits the usable area, at least 1.
int defaultWindowScale(int usableWidth, int usableHeight);

class SdlVideo {
public:
    static constexpr const char* kTitle = "Brinkels Quaderrollen";

    SdlVideo() = default;
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    // The window and its textures go with the object they are moved to.
    SdlVideo(SdlVideo&& other) noexcept;
    SdlVideo& operator=(SdlVideo&& other) noexcept;

    // Opens the window; false with a message if that cannot be done.
    bool open(std::string& error);

    // Converts the framebuffer and shows it.
    void present(const Framebuffer& fb);
    // Shows the last picture again (the window was exposed or resized).
    void redraw();
    void toggleFullscreen();

    // PIT clocks between two refreshes of the display the window is on.
    uint64_t refreshClocks() const;
    uint32_t windowId() const;

private:
    void swap(SdlVideo& other) noexcept;
    bool ensureSourceTexture(int width, int height);
    bool ensureScaledTexture(int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    int scaledWidth_ = 0, scaledHeight_ = 0;
    bool haveTargets_ = false;
    bool fullscreen_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;
    RgbImage rgb_;
};

}  // namespace media
