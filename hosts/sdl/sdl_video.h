#pragma once
// The game's window: the framebuffer of the mode in force as a 4:3 picture,
// letterboxed in black, kept sharp when scaled.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/sdl/frame_converter.h"
#include "hosts/sdl/sdl_presenter.h"
#include "media/display/picture_layout.h"
#include "media/framebuffer.h"

namespace hosts {

class SdlVideo {
public:
    static constexpr const char* kTitle = "Brinkels Quaderrollen";

    SdlVideo() = default;
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    // The window and its presenter go with the object they are moved to.
    SdlVideo(SdlVideo&& other) noexcept;
    SdlVideo& operator=(SdlVideo&& other) noexcept;

    // Opens the window; false with a message if that cannot be done. The
    // picture is written into the window's surface on the CPU, unless the
    // video driver has none or the user asks for SDL's accelerated
    // framebuffer (SDL_FRAMEBUFFER_ACCELERATION set to a true value): then
    // SDL's renderer draws it.
    bool open(std::string& error, const char* title = kTitle);

    // Converts what changed in the framebuffer and shows it; false if no
    // pixel of the picture changed, so nothing was sent to the window.
    bool present(const media::Framebuffer& fb);
    // Shows the last picture again (the window was exposed or resized).
    void redraw();
    // The renderer's textures are gone with its device.
    void deviceReset();
    void toggleFullscreen();

    // The pixel of a width x height picture under a point of the window (in
    // the window's own coordinates, as mouse events give them), with the
    // picture laid out as present() lays it out. Off the picture the pixel
    // lies outside 0..width-1 or 0..height-1.
    void pictureAt(int windowX, int windowY, int width, int height, int& x, int& y) const;

    // PIT clocks between two refreshes of the display the window is on.
    uint64_t refreshClocks() const;
    uint32_t windowId() const;
    // "surface" or "renderer": how the picture reaches the window.
    const char* presentation() const { return presenter_ ? presenter_->name() : ""; }

private:
    void swap(SdlVideo& other) noexcept;

    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlPresenter> presenter_;
    FrameConverter converter_;
    bool fullscreen_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;
};

}  // namespace hosts
