// The picture drawn with SDL's renderer, for video drivers whose windows
// have no software surface: the source in a streaming texture, enlarged by
// whole multiples into a target texture, smoothed from there to the window.

#include "hosts/sdl/sdl_presenter.h"
#include "media/display/picture_layout.h"

namespace hosts {

namespace {

// Both show() and redraw() only bring source_ up to date and then call draw(), which rebuilds the
// whole window from it. A partial redraw would not do, because SDL does not promise that the back
// buffer keeps its contents after a present.
class RendererPresenter final : public SdlPresenter {
public:
    explicit RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {
        // Without render targets draw() never makes the enlarged texture and copies the source to
        // the window in one step.
        haveTargets_ = SDL_RenderTargetSupported(renderer_);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
    }
    ~RendererPresenter() override {
        // The textures belong to the renderer, so they have to go before it does.
        deviceReset();
        SDL_DestroyRenderer(renderer_);
    }
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;
    // It owns the renderer and its textures; the window's owner keeps it in one place.
    RendererPresenter(RendererPresenter&&) = delete;
    RendererPresenter& operator=(RendererPresenter&&) = delete;

    void show(const media::RgbImage& picture, const PixelRect& changed) override {
        if (picture.width <= 0 || changed.empty()) return;
        // A new texture starts with undefined contents, so a first picture or a new size needs the
        // full upload in redraw(), not just the changed rectangle.
        if (!source_ || picture.width != sourceWidth_ || picture.height != sourceHeight_) {
            redraw(picture);
            return;
        }
        const SDL_Rect rect{changed.x, changed.y, changed.width, changed.height};
        // The pointer is that of the first changed pixel, while the pitch stays that of a whole
        // picture row in bytes. In a picture 320 wide, a change at x 8, y 2 starts 2 * 320 + 8 =
        // 648 pixels in.
        SDL_UpdateTexture(source_, &rect,
                          picture.pixels.data() + static_cast<size_t>(changed.y) * picture.width + changed.x,
                          picture.width * 4);
        draw();
    }

    // An empty picture, or a texture that cannot be made, still reaches draw(), so the window is
    // cleared and presented all the same.
    void redraw(const media::RgbImage& picture) override {
        if (picture.width > 0 && ensureSourceTexture(picture.width, picture.height)) {
            SDL_UpdateTexture(source_, nullptr, picture.pixels.data(), picture.width * 4);
        }
        draw();
    }

    void deviceReset() override {
        if (scaled_) SDL_DestroyTexture(scaled_);
        if (source_) SDL_DestroyTexture(source_);
        // Null pointers and zero sizes make the next redraw() create the textures afresh and
        // upload the whole picture; until then draw() shows only black.
        scaled_ = source_ = nullptr;
        sourceWidth_ = sourceHeight_ = scaledWidth_ = scaledHeight_ = 0;
    }

    const char* name() const override { return "renderer"; }

private:
    bool ensureSourceTexture(int width, int height) {
        if (source_ && width == sourceWidth_ && height == sourceHeight_) return true;
        if (source_) SDL_DestroyTexture(source_);
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        // The old size stays in the fields after a failure, but the null source_ is tested first,
        // so the next call tries again.
        if (!source_) return false;
        // Nearest sampling keeps each source pixel a hard-edged block; the smoothing is left to
        // scaled_, which is sampled linearly.
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        sourceWidth_ = width;
        sourceHeight_ = height;
        return true;
    }

    bool ensureScaledTexture(int width, int height) {
        if (scaled_ && width == scaledWidth_ && height == scaledHeight_) return true;
        if (scaled_) SDL_DestroyTexture(scaled_);
        scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, width, height);
        if (!scaled_) return false;
        SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
        scaledWidth_ = width;
        scaledHeight_ = height;
        return true;
    }

    void draw() {
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        int outWidth = 0, outHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
        const media::PictureLayout layout = media::layoutPicture(outWidth, outHeight, sourceWidth_, sourceHeight_);
        if (source_ && layout.width > 0) {
            const SDL_Rect dest{layout.x, layout.y, layout.width, layout.height};
            // A source of 320 x 200 with multiples 3 and 3 goes through a 960 x 600 texture. If
            // the layout is exact, or that texture cannot be made, the single nearest copy below
            // serves instead.
            const bool twoSteps = haveTargets_ && !layout.exact &&
                                  ensureScaledTexture(sourceWidth_ * layout.scaleX, sourceHeight_ * layout.scaleY);
            if (twoSteps) {
                SDL_SetRenderTarget(renderer_, scaled_);
                SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
                // The window must be the target again before scaled_ is read, as a texture cannot
                // be drawn into itself.
                SDL_SetRenderTarget(renderer_, nullptr);
                SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
            } else {
                SDL_RenderCopy(renderer_, source_, nullptr, &dest);
            }
        }
        SDL_RenderPresent(renderer_);
    }

    SDL_Renderer* renderer_;
    SDL_Texture* source_ = nullptr;
    SDL_Texture* scaled_ = nullptr;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    int scaledWidth_ = 0, scaledHeight_ = 0;
    bool haveTargets_ = false;
};

}  // namespace

std::unique_ptr<SdlPresenter> createRendererPresenter(SDL_Window* window, std::string& error) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    // The second try accepts a renderer without target textures; the constructor asks what it can
    // really do.
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return nullptr;
    }
    // From here the presenter owns the renderer but not the window, which must outlive it.
    return std::make_unique<RendererPresenter>(renderer);
}

}  // namespace hosts
