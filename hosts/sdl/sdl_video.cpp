#include "hosts/sdl/sdl_video.h"

#include <utility>

#include "hosts/sdl/sdl_window_icon.h"
#include "media/host.h"

namespace hosts {

SdlVideo::~SdlVideo() {
    presenter_.reset();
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
    std::swap(presenter_, other.presenter_);
    std::swap(converter_, other.converter_);
    std::swap(fullscreen_, other.fullscreen_);
    std::swap(windowedWidth_, other.windowedWidth_);
    std::swap(windowedHeight_, other.windowedHeight_);
}

bool SdlVideo::open(std::string& error, const char* title) {
    // Without this SDL backs the window surface with an accelerated renderer,
    // which loads the whole OpenGL stack for a 16-colour picture. Set as a
    // default only: the user's environment still decides.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const int scale = media::defaultWindowScale(usable.w, usable.h);
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    setWindowIcon(window_);
    if (!SDL_GetHintBoolean(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_FALSE)) {
        presenter_ = createSurfacePresenter(window_);
    }
    if (!presenter_) presenter_ = createRendererPresenter(window_, error);
    if (!presenter_) return false;
    redraw();  // black until the first picture
    return true;
}

bool SdlVideo::present(const media::Framebuffer& fb) {
    const PixelRect changed = converter_.update(fb);
    if (changed.empty()) return false;
    presenter_->show(converter_.picture(), changed);
    return true;
}

void SdlVideo::redraw() { presenter_->redraw(converter_.picture()); }

void SdlVideo::deviceReset() {
    presenter_->deviceReset();
    redraw();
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
    return media::kPitHz / static_cast<uint64_t>(hz);
}

namespace {
// Rounds towards minus infinity, so the pixels left of and above the picture
// come out negative rather than as column or row 0.
int floorDiv(int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
}  // namespace

void SdlVideo::pictureAt(int windowX, int windowY, int width, int height, int& x, int& y) const {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
    const media::PictureLayout layout = media::layoutPicture(windowWidth, windowHeight, width, height);
    if (layout.width <= 0 || layout.height <= 0) {
        x = y = -1;
        return;
    }
    x = floorDiv(int64_t{windowX - layout.x} * width, layout.width);
    y = floorDiv(int64_t{windowY - layout.y} * height, layout.height);
}

uint32_t SdlVideo::windowId() const { return SDL_GetWindowID(window_); }

}  // namespace hosts
