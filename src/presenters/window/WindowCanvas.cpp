/*
 * Puts the picture in an SDL window by one of three ways, chosen once in Open: Wayland shared
 * memory, SDL's window surface, or a renderer with a streaming texture. The first two are passed
 * over when a GPU-drawn surface was asked for through SDL's hint, and the renderer also serves
 * when they fail. Show then follows whichever of `wayland_` and `renderer_` is set, and takes
 * neither to mean the window surface. Prepare belongs before Open, so that the hint stands when
 * SDL makes its framebuffer.
 */
#include "presenters/window/WindowCanvas.h"

#include <SDL2/SDL_syswm.h>

#include <cstdlib>
#include <cstring>

namespace presenters::window {

namespace {

// Whether whoever started the program asked SDL for a GPU-drawn window surface.
bool AccelerationAsked() {
    // Unset, empty, "0", "false" and "software" all mean no; any other value, such as "1" or
    // "opengl", means yes. The "0" that Prepare sets therefore still reads as no in Open.
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (!hint || !*hint) return false;
    return std::strcmp(hint, "0") != 0 && SDL_strcasecmp(hint, "false") != 0 && SDL_strcasecmp(hint, "software") != 0;
}

bool LayoutOf(const SDL_PixelFormat& f, PixelLayout& layout) {
    // ScalePicture writes 16- or 32-bit words only, so palettes and 3-byte pixels are refused. In
    // a 5-6-5 format red has loss 3 and shift 11: 255 becomes 31, then 63488.
    if (f.palette || (f.BytesPerPixel != 2 && f.BytesPerPixel != 4)) return false;
    layout = PixelLayout{f.BytesPerPixel, f.Rshift, f.Gshift, f.Bshift, f.Rloss, f.Gloss, f.Bloss, f.Amask};
    return true;
}

SDL_Rect ToSdl(const PictureRect& r) { return SDL_Rect{r.x, r.y, r.width, r.height}; }

}  // namespace

bool WindowCanvas::Accelerated() { return AccelerationAsked(); }

void WindowCanvas::Prepare() {
    // The window system's own framebuffer, not a GL texture standing in for it.
    if (!AccelerationAsked()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

bool WindowCanvas::Open(SDL_Window* window, std::string& error) {
    window_ = window;
    if (!AccelerationAsked()) {
        SDL_SysWMinfo info;
        // SDL checks this version before it fills the rest, so it must be set first.
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
            wayland_ = std::make_unique<WaylandSurface>();
            // A failure here leaves its reason in `error` though a later way may still succeed;
            // the text counts only when Open returns false.
            if (wayland_->Open(info.info.wl.display, info.info.wl.surface, error)) return true;
            wayland_.reset();
        }
    }
    if (!AccelerationAsked()) {
        PixelLayout layout;
        if (SDL_Surface* surface = SDL_GetWindowSurface(window); surface && LayoutOf(*surface->format, layout)) return true;
    }
    // The renderer brings a GL driver, and Mesa's keeps a shader cache under ~/.cache, which
    // may well be the folder the answers go to. Not for a handful of tiny shaders.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (renderer_) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, picture::kWidth,
                                     picture::kHeight);
    }
    // Covers a missing renderer too, as no texture is made without one. The message is taken
    // before Close, whose SDL calls could replace it.
    if (!texture_) {
        error = SDL_GetError();
        Close();
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

// The Wayland buffers go while SDL's connection is still there, and the texture before the
// renderer that owns it. Call it before the window is destroyed; Show does nothing afterwards.
void WindowCanvas::Close() {
    wayland_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    surface_ = nullptr;
    window_ = nullptr;
}

void WindowCanvas::Show(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole) {
    if (!window_) return;
    if (wayland_) {
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(window_, &width, &height);
        wayland_->Show(rgba, changes, whole, width, height);
    } else if (renderer_) ShowThroughTexture(rgba, changes, whole);
    else ShowOnSurface(rgba, changes, whole);
}

void WindowCanvas::ShowOnSurface(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole) {
    // The same surface until the window's size changes; SDL then makes a new, blank one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    PixelLayout layout;
    if (!surface || !LayoutOf(*surface->format, layout)) return;
    // The size is compared as well as the pointer, since a new surface may land at the old one's
    // address. This comes before the test for no changes, so a resized window is redrawn even when
    // the picture stood still.
    if (surface != surface_ || surface->w != surfaceWidth_ || surface->h != surfaceHeight_) whole = true;
    surface_ = surface;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    if (!whole && changes.count == 0) return;

    const PictureRect place = FitPicture(surface->w, surface->h);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    // One rectangle for each text row, so `changes.count` must not exceed kRows.
    SDL_Rect rects[pc::TextBuffer::kRows];
    int count = 0;
    if (whole) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        ScalePicture(rgba, place, Visible(place, surface->w, surface->h), layout, pixels, surface->pitch);
    } else {
        for (int i = 0; i < changes.count; ++i) {
            const PictureRect shown = Visible(ShownArea(place, changes.areas[std::size_t(i)]), surface->w, surface->h);
            // In a window 600 wide the picture starts at x = -60, so an area over dots 0 to 8 ends
            // at -51 and has nothing to show.
            if (shown.width == 0) continue;
            ScalePicture(rgba, place, shown, layout, pixels, surface->pitch);
            rects[count++] = ToSdl(shown);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) SDL_UpdateWindowSurface(window_);
    else SDL_UpdateWindowSurfaceRects(window_, rects, count);
}

void WindowCanvas::ShowThroughTexture(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole) {
    if (!whole && changes.count == 0) return;
    constexpr int kPitch = picture::kWidth * 4;
    if (whole) {
        SDL_UpdateTexture(texture_, nullptr, rgba, kPitch);
    } else {
        for (int i = 0; i < changes.count; ++i) {
            const picture::PictureArea& a = changes.areas[std::size_t(i)];
            const SDL_Rect rect{a.x, a.y, a.width, a.height};
            // The pitch is the whole picture's row, not the area's. With 720 dots a row, an area
            // at x 9, y 16 starts at byte (16 * 720 + 9) * 4 = 46116.
            SDL_UpdateTexture(texture_, &rect, rgba + (std::size_t(a.y) * picture::kWidth + std::size_t(a.x)) * 4, kPitch);
        }
    }
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect target = ToSdl(FitPicture(width, height));
    // The texture keeps the picture between frames, but the renderer's back buffer need not
    // survive a present, so the black and the full copy are drawn again even for a small change.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

}  // namespace presenters::window
