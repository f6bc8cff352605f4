#pragma once
// The two ways the window shows the picture: written by the CPU into the
// window's own surface (no 3D stack at all), or drawn with SDL's renderer
// where the video driver gives windows no software surface.

#include <SDL.h>

#include <memory>
#include <string>

#include "hosts/sdl/frame_converter.h"

namespace hosts {

class SdlPresenter {
public:
    virtual ~SdlPresenter() = default;
    // Shows the picture; `changed` is the part of it that differs from the
    // picture last shown.
    virtual void show(const media::RgbImage& picture, const PixelRect& changed) = 0;
    // Shows the whole picture again (the window was exposed or resized).
    virtual void redraw(const media::RgbImage& picture) = 0;
    // The renderer lost its textures along with the device.
    virtual void deviceReset() {}
    virtual const char* name() const = 0;
};

// Null if the video driver has no software surface for the window.
std::unique_ptr<SdlPresenter> createSurfacePresenter(SDL_Window* window);
// Null, with the reason in `error`, if no renderer can be made.
std::unique_ptr<SdlPresenter> createRendererPresenter(SDL_Window* window, std::string& error);

}  // namespace hosts
