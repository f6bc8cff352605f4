// The picture scaled on the CPU straight into the window's surface; only
// the rectangle that changed is converted and sent to the display.

#include <vector>

#include "hosts/sdl/sdl_presenter.h"
#include "hosts/sdl/sharp_scaler.h"

namespace hosts {

namespace {

// redraw() fixes the layout and the scaler's tables for one surface and picture size, and show()
// reuses them for small updates until either changes. The window is borrowed and must outlive this
// object.
class SurfacePresenter final : public SdlPresenter {
public:
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

    void show(const media::RgbImage& picture, const PixelRect& changed) override {
        // Asked for on each call, because SDL replaces the surface when the window is resized and
        // an older pointer is then invalid.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || picture.width <= 0) return;
        if (!upToDate(surface, picture)) {
            redraw(picture);
            return;
        }
        // The area is relative to the picture's corner, so the layout's offset is added for the
        // window: with layout_.x at 80, column 10 of the picture is column 90 of the surface.
        const PixelRect area = scaler_.affected(changed);
        if (area.empty()) return;
        write(surface, picture, area);
        const SDL_Rect rect{layout_.x + area.x, layout_.y + area.y, area.width, area.height};
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }

    void redraw(const media::RgbImage& picture) override {
        // A resized window has a new surface; asking for it makes it.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        surface_ = surface;
        surfaceWidth_ = surface->w;
        surfaceHeight_ = surface->h;
        // Blackens the letterbox bars too, which write() never touches; that is also why the whole
        // window is sent below.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        layout_ = media::layoutPicture(surface->w, surface->h, picture.width, picture.height);
        if (layout_.width > 0 && picture.width > 0) {
            scaler_.configure(picture.width, picture.height, layout_);
            write(surface, picture, {0, 0, layout_.width, layout_.height});
        }
        SDL_UpdateWindowSurface(window_);
    }

    const char* name() const override { return "surface"; }

private:
    // The size is compared as well as the pointer, since a new surface may be allocated at the
    // address of the old one.
    bool upToDate(const SDL_Surface* surface, const media::RgbImage& picture) const {
        return surface == surface_ && surface->w == surfaceWidth_ && surface->h == surfaceHeight_ &&
               scaler_.configuredFor(picture.width, picture.height, layout_);
    }

    // Scales `area` of the picture into the surface, directly where the
    // surface has the picture's own pixel format (the usual case).
    void write(SDL_Surface* surface, const media::RgbImage& picture, const PixelRect& area) {
        const bool locked = SDL_MUSTLOCK(surface);
        if (locked && SDL_LockSurface(surface) != 0) return;
        // Rows are stepped by the surface's pitch in bytes, which may be more than its width times
        // the bytes per pixel.
        auto* target = static_cast<uint8_t*>(surface->pixels) +
                       static_cast<ptrdiff_t>(layout_.y + area.y) * surface->pitch +
                       static_cast<ptrdiff_t>(layout_.x + area.x) * surface->format->BytesPerPixel;
        const Uint32 format = surface->format->format;
        // Both formats hold red, green and blue in the same bits of a 32-bit pixel, as the scaler
        // writes them. The scaler counts its pitch in pixels, hence the division by 4.
        if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
            scaler_.scale(picture, area, reinterpret_cast<uint32_t*>(target), surface->pitch / 4);
        } else {
            // Other formats take a detour through tightly packed rows, area.width pixels apart.
            // The buffer is a member so that its memory is reused from one update to the next.
            scratch_.resize(static_cast<size_t>(area.width) * area.height);
            scaler_.scale(picture, area, scratch_.data(), area.width);
            SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_RGB888, scratch_.data(), area.width * 4, format,
                              target, surface->pitch);
        }
        if (locked) SDL_UnlockSurface(surface);
    }

    SDL_Window* window_;
    // Only compared with the current surface, never read through, as SDL may have freed it.
    const SDL_Surface* surface_ = nullptr;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    media::PictureLayout layout_;
    SharpScaler scaler_;
    std::vector<uint32_t> scratch_;
};

}  // namespace

std::unique_ptr<SdlPresenter> createSurfacePresenter(SDL_Window* window) {
    // Only a probe: the surface stays the window's property, and the presenter asks for it again
    // when it draws.
    if (!SDL_GetWindowSurface(window)) return nullptr;
    return std::make_unique<SurfacePresenter>(window);
}

}  // namespace hosts
