#include "hosts/sdl/sdl_video.h"

#include <algorithm>
#include <utility>

#include "media/host.h"

namespace media {

PictureLayout layoutPicture(int outWidth, int outHeight, int srcWidth, int srcHeight) {
    PictureLayout layout;
    if (outWidth <= 0 || outHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return layout;
    // Whichever side is the tighter fit decides; the other gets black bars.
    if (int64_t{outWidth} * 3 <= int64_t{outHeight} * 4) {
        layout.width = outWidth;
        layout.height = outWidth * 3 / 4;
    } else {
        layout.height = outHeight;
        layout.width = outHeight * 4 / 3;
    }
    layout.x = (outWidth - layout.width) / 2;
    layout.y = (outHeight - layout.height) / 2;
    layout.scaleX = std::max(1, layout.width / srcWidth);
    layout.scaleY = std::max(1, layout.height / srcHeight);
    layout.exact = layout.width == srcWidth * layout.scaleX && layout.height == srcHeight * layout.scaleY;
    return layout;
}

int defaultWindowScale(int usableWidth, int usableHeight) {
    return std::max(1, std::min(usableWidth / 640, usableHeight / 480));
}

SdlVideo::~SdlVideo() {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

SdlVideo::SdlVideo(SdlVideo&& other) noexcept { swap(other); }

SdlVideo& SdlVideo::operator=(SdlVideo&& other) noexcept {
    // What this object held goes when other does.
    swap(other);
    return *this;
}

void SdlVideo::swap(SdlVideo& other) noexcept {
    std::swap(window_, other.window_);
    std::swap(renderer_, other.renderer_);
    std::swap(source_, other.source_);
    std::swap(scaled_, other.scaled_);
    std::swap(sourceWidth_, other.sourceWidth_);
    std::swap(sourceHeight_, other.sourceHeight_);
    std::swap(scaledWidth_, other.scaledWidth_);
    std::swap(scaledHeight_, other.scaledHeight_);
    std::swap(haveTargets_, other.haveTargets_);
    std::swap(fullscreen_, other.fullscreen_);
    std::swap(windowedWidth_, other.windowedWidth_);
    std::swap(windowedHeight_, other.windowedHeight_);
    std::swap(rgb_, other.rgb_);
}

bool SdlVideo::open(std::string& error) {
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = defaultWindowScale(usable.w, usable.h);
    window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    haveTargets_ = SDL_RenderTargetSupported(renderer_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return true;
}

bool SdlVideo::ensureSourceTexture(int width, int height) {
    if (source_ && width == sourceWidth_ && height == sourceHeight_) return true;
    if (source_) SDL_DestroyTexture(source_);
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!source_) return false;
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    sourceWidth_ = width;
    sourceHeight_ = height;
    return true;
}

bool SdlVideo::ensureScaledTexture(int width, int height) {
    if (scaled_ && width == scaledWidth_ && height == scaledHeight_) return true;
    if (scaled_) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!scaled_) return false;
    scaledWidth_ = width;
    scaledHeight_ = height;
    return true;
}

void SdlVideo::present(const Framebuffer& fb) {
    rgb_ = renderFramebuffer(fb);
    if (rgb_.width <= 0 || rgb_.height <= 0 || !ensureSourceTexture(rgb_.width, rgb_.height)) return;
    SDL_UpdateTexture(source_, nullptr, rgb_.pixels.data(), rgb_.width * 4);
    redraw();
}

void SdlVideo::redraw() {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int outWidth = 0, outHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
    const PictureLayout layout = layoutPicture(outWidth, outHeight, sourceWidth_, sourceHeight_);
    if (source_ && layout.width > 0) {
        const SDL_Rect dest{layout.x, layout.y, layout.width, layout.height};
        // Sharp scaling: whole multiples with nearest-neighbour first, so that
        // every source pixel becomes a block of equal size, then smoothing over
        // the small remainder only, so edges stay crisp and rows stay even.
        const bool twoSteps = haveTargets_ && !layout.exact &&
                              ensureScaledTexture(sourceWidth_ * layout.scaleX, sourceHeight_ * layout.scaleY);
        if (twoSteps) {
            SDL_SetRenderTarget(renderer_, scaled_);
            SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
            SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
        } else {
            SDL_RenderCopy(renderer_, source_, nullptr, &dest);
        }
    }
    SDL_RenderPresent(renderer_);
}

void SdlVideo::toggleFullscreen() {
    if (!fullscreen_) {
        SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) fullscreen_ = true;
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        // Leaving desktop fullscreen does not bring the former size back on
        // every system; set it again.
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
        fullscreen_ = false;
    }
    redraw();
}

uint64_t SdlVideo::refreshClocks() const {
    SDL_DisplayMode mode{};
    int hz = 60;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
        hz = mode.refresh_rate;
    }
    return kPitHz / static_cast<uint64_t>(hz);
}

uint32_t SdlVideo::windowId() const { return SDL_GetWindowID(window_); }

}  // namespace media
