// How the picture reaches the window's pixels. By default through the window system's own
// framebuffer (on X, SDL's window surface, shared memory with the X server where it has it;
// on Wayland, shared-memory buffers of our own on SDL's surface): only the changed areas are
// scaled and sent, and no GL driver is loaded. Where SDL is asked for acceleration
// (SDL_FRAMEBUFFER_ACCELERATION), or neither way works, through a renderer's streaming
// texture of the 720 x 400 picture with only the changed areas uploaded.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "presenters/picture/TextModePicture.h"
#include "presenters/window/PictureFit.h"
#include "presenters/window/WaylandSurface.h"

namespace presenters::window {

class WindowCanvas {
public:
    // Before the window is made: the choice of way, and the hints it needs.
    static void Prepare();
    // Whether SDL was asked for a GPU-drawn window (SDL_FRAMEBUFFER_ACCELERATION).
    static bool Accelerated();
    // Takes `window` for drawing; false, with the reason in `error`, when neither way works.
    bool Open(SDL_Window* window, std::string& error);
    void Close();

    // Shows `rgba` (the whole picture) where `changes` says it changed; `whole` when the
    // window's pixels are to be made again (first shown, exposed, resized).
    void Show(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole);

private:
    void ShowOnSurface(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole);
    void ShowThroughTexture(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole);

    SDL_Window* window_ = nullptr;
    std::unique_ptr<WaylandSurface> wayland_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The surface last drawn on; a new one (after a resize) has none of the picture yet.
    SDL_Surface* surface_ = nullptr;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
};

}  // namespace presenters::window
