// The picture on a Wayland window's surface through shared memory: SDL's Wayland driver has
// no framebuffer of its own and would stand a GL renderer in for one (Mesa's threads, some
// hundred megabytes, every frame cleared, copied and presented whole). Here only the
// changed areas are scaled into a buffer the compositor reads, and only those are damaged.
// Two buffers at most, used in turn, so that the one the compositor holds is never drawn
// on; each catches up on what the other showed since it was last drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presenters/picture/TextModePicture.h"

struct wl_display;
struct wl_surface;
struct wl_shm;
struct wl_buffer;
struct wl_event_queue;

namespace presenters::window {

class WaylandSurface {
public:
    ~WaylandSurface();
    // Takes `surface` of `display` (SDL's); false, with the reason, without shared memory.
    bool Open(wl_display* display, wl_surface* surface, std::string& error);
    void Close();

    // Shows `rgba` on a buffer of `width` x `height` pixels (the window's size times the
    // output's scale, which SDL sets on the surface).
    void Show(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole, int width, int height);

    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint8_t* pixels = nullptr;
        std::size_t bytes = 0;
        int width = 0, height = 0;
        bool busy = false;   // the compositor holds it until it says it is released
        bool stale = true;   // holds none of the picture
        std::uint64_t frame = 0;  // the frame it last showed
        std::vector<picture::PictureArea> behind;  // shown since, on the other buffer
    };

private:
    Buffer* FreeBuffer(int width, int height);
    bool Make(Buffer& b, int width, int height);
    static void Free(Buffer& b);

    wl_display* display_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_shm* shm_ = nullptr;
    Buffer buffers_[2];
    std::uint64_t frames_ = 0;
};

}  // namespace presenters::window

namespace presenters::window {

// SDL 2's Wayland driver makes every window a GL window (loading EGL and Mesa's driver, tens
// of megabytes, to draw nothing) unless it is a Vulkan one. A window drawn through
// WaylandSurface is made as a Vulkan window whose loader is this module: it answers SDL's
// one question (which surface extensions there are) and makes no instance, so nothing of
// GL or Vulkan is loaded. Call around SDL_CreateWindow; the flag to add, or 0.
std::uint32_t WindowWithoutGl(bool on);

}  // namespace presenters::window
