/*
 * Draws the picture into shared memory that the compositor reads, and answers SDL's Vulkan loader
 * lookup so that the window is made without GL. Open binds wl_shm on a private event queue; after
 * that each Show picks a buffer, brings it up to date, attaches it, marks the damage and commits.
 * Buffers are made on demand at the size asked for, and become free again when their release event
 * is dispatched from that queue. The second half is separate: WindowWithoutGl points SDL at this
 * very module, whose vkGetInstanceProcAddr hands out a single function.
 */
#include "presenters/window/WaylandSurface.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "presenters/window/PictureFit.h"

namespace presenters::window {

namespace {

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto** shm = static_cast<wl_shm**>(data);
    if (!*shm && std::strcmp(interface, wl_shm_interface.name) == 0) {
        *shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    }
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

// `data` is the Buffer's own address, given to the listener in Make, so a WaylandSurface must not
// be moved or copied once it has buffers.
void Released(void* data, wl_buffer*) { static_cast<WaylandSurface::Buffer*>(data)->busy = false; }

const wl_registry_listener kRegistry = {Global, GlobalRemoved};
const wl_buffer_listener kBuffer = {Released};

// Every pixel a 32-bit word, 0xXXRRGGBB in the machine's order.
constexpr PixelLayout kXrgb{4, 16, 8, 0, 0, 0, 0, 0xff000000u};

// More areas behind than this, and the buffer is drawn whole instead.
constexpr std::size_t kMostBehind = 64;

}  // namespace

WaylandSurface::~WaylandSurface() { Close(); }

bool WaylandSurface::Open(wl_display* display, wl_surface* surface, std::string& error) {
    display_ = display;
    surface_ = surface;
    // A queue of our own: the buffers' releases are read when the picture is next drawn,
    // and SDL's events are left to SDL.
    queue_ = wl_display_create_queue(display);
    // Objects inherit the queue of the proxy that made them. Through the wrapper the registry is
    // on our queue from its birth, and so are wl_shm, the pools and the buffers that descend from
    // it; SDL's own display proxy keeps its queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &kRegistry, &shm_);
    wl_display_roundtrip_queue(display, queue_);
    wl_registry_destroy(registry);
    if (!shm_) {
        error = "the Wayland compositor offers no shared memory";
        Close();
        return false;
    }
    return true;
}

// The buffers and wl_shm go before the queue they are attached to, and all of them need SDL's
// connection still open. The display and the surface are SDL's and are only forgotten. A
// half-finished Open or a second call is fine, since what is null is skipped.
void WaylandSurface::Close() {
    for (Buffer& b : buffers_) Free(b);
    if (shm_) wl_shm_destroy(shm_);
    if (queue_) wl_event_queue_destroy(queue_);
    shm_ = nullptr;
    queue_ = nullptr;
    surface_ = nullptr;
    display_ = nullptr;
}

void WaylandSurface::Free(Buffer& b) {
    if (b.buffer) wl_buffer_destroy(b.buffer);
    if (b.pixels) ::munmap(b.pixels, b.bytes);
    // The reset also makes the buffer stale and not busy, so whatever is made in its place is
    // drawn whole.
    b = Buffer{};
}

bool WaylandSurface::Make(Buffer& b, int width, int height) {
    Free(b);
    const int stride = width * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(height);
    const int fd = ::memfd_create("zyphgen-window", MFD_CLOEXEC);
    if (fd < 0) return false;
    // Starting from MAP_FAILED lets a failed ftruncate and a failed mmap share one way out. By
    // then Free has emptied the buffer, so a later frame can try again.
    void* pixels = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        pixels = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(bytes));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive in the compositor, the mapping keeps it here, and
    // libwayland sends a duplicate of the descriptor, so both the pool and `fd` can go at once.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(b.buffer, &kBuffer, &b);
    b.pixels = static_cast<std::uint8_t*>(pixels);
    b.bytes = bytes;
    b.width = width;
    b.height = height;
    return true;
}

WaylandSurface::Buffer* WaylandSurface::FreeBuffer(int width, int height) {
    // This reads nothing from the socket: it runs the release events already queued, which arrive
    // when SDL reads the connection for its own events.
    wl_display_dispatch_queue_pending(display_, queue_);
    // One of the right size that the compositor has let go of; else one made for it.
    for (Buffer& b : buffers_) {
        if (!b.busy && b.buffer && b.width == width && b.height == height) return &b;
    }
    for (Buffer& b : buffers_) {
        // A buffer of another size is replaced even while it is held, as after a resize.
        if (!b.busy || b.width != width || b.height != height) return Make(b, width, height) ? &b : nullptr;
    }
    // Both held: the compositor has not let go of the last two frames yet. The older is
    // drawn on, as the one it is least likely still to read.
    return buffers_[0].frame < buffers_[1].frame ? &buffers_[0] : &buffers_[1];
}

void WaylandSurface::Show(const std::uint8_t* rgba, const picture::PictureChanges& changes, bool whole, int width,
                          int height) {
    if (!surface_ || width <= 0 || height <= 0) return;
    if (!whole && changes.count == 0) return;
    Buffer* b = FreeBuffer(width, height);
    if (!b) return;
    const PictureRect place = FitPicture(width, height);
    const int pitch = width * 4;
    if (whole || b->stale || b->behind.size() > kMostBehind) {
        // Zero bytes are the black around the picture.
        std::memset(b->pixels, 0, b->bytes);
        ScalePicture(rgba, place, Visible(place, width, height), kXrgb, b->pixels, pitch);
    } else {
        const auto draw = [&](const picture::PictureArea& a) {
            ScalePicture(rgba, place, Visible(ShownArea(place, a), width, height), kXrgb, b->pixels, pitch);
        };
        // The areas missed are drawn from the present `rgba`, not from the frame that changed
        // them, so their order does not matter. Say frame 1 went to the first buffer and frame 2
        // changed one area on the second: when frame 3 returns to the first, it draws frame 2's
        // area and then its own.
        for (const picture::PictureArea& a : b->behind) draw(a);
        for (int i = 0; i < changes.count; ++i) draw(changes.areas[std::size_t(i)]);
    }
    b->stale = false;
    b->behind.clear();
    for (Buffer& other : buffers_) {
        if (&other == b) continue;
        if (whole) other.stale = true;
        else other.behind.insert(other.behind.end(), changes.areas.begin(), changes.areas.begin() + changes.count);
    }

    wl_surface_attach(surface_, b->buffer, 0, 0);
    // wl_surface has damage_buffer from version 4 on; calling it on an older surface is a protocol
    // error.
    const bool inBufferPixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_)) >= 4;
    if (whole) {
        if (inBufferPixels) wl_surface_damage_buffer(surface_, 0, 0, width, height);
        else wl_surface_damage(surface_, 0, 0, width, height);
    } else {
        for (int i = 0; i < changes.count; ++i) {
            const PictureRect r = Visible(ShownArea(place, changes.areas[std::size_t(i)]), width, height);
            if (r.width == 0) continue;
            // The older request counts in the surface's units: the whole window then, which
            // covers the area at any scale.
            if (inBufferPixels) wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
            else wl_surface_damage(surface_, 0, 0, width, height);
        }
    }
    // Attach and damage are only pending until the commit, which applies them together.
    wl_surface_commit(surface_);
    b->busy = true;
    b->frame = ++frames_;
    wl_display_flush(display_);
}

}  // namespace presenters::window

namespace presenters::window {

namespace {

// The two Vulkan declarations SDL's question needs, as Vulkan's headers spell them.
struct ExtensionProperties {
    char extensionName[256];
    std::uint32_t specVersion;
};
using VoidFunction = void (*)();

// Follows Vulkan's two-call pattern: without `properties` it reports the count, with them it fills
// as many as `*count` allows. Room for 1 gets one name and VK_INCOMPLETE.
int EnumerateInstanceExtensions(const char* layer, std::uint32_t* count, ExtensionProperties* properties) {
    static constexpr const char* kNames[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
    constexpr std::uint32_t kCount = 2;
    if (layer) {
        *count = 0;
        return 0;
    }
    if (!properties) {
        *count = kCount;
        return 0;
    }
    const std::uint32_t n = std::min(*count, kCount);
    for (std::uint32_t i = 0; i < n; ++i) {
        properties[i] = ExtensionProperties{};
        std::strncpy(properties[i].extensionName, kNames[i], sizeof properties[i].extensionName - 1);
        properties[i].specVersion = 1;
    }
    *count = n;
    return n < kCount ? 5 /* VK_INCOMPLETE */ : 0;
}

}  // namespace

}  // namespace presenters::window

// Where SDL looks for the loader's one entry.
extern "C" __attribute__((visibility("default"))) presenters::window::VoidFunction vkGetInstanceProcAddr(
    void* instance, const char* name) {
    // SDL asks with a null instance, as Vulkan allows for functions that come before any instance.
    if (!instance && name && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
        return reinterpret_cast<presenters::window::VoidFunction>(&presenters::window::EnumerateInstanceExtensions);
    }
    return nullptr;  // no instance is ever made
}

namespace presenters::window {

std::uint32_t WindowWithoutGl(bool on) {
    if (!on) {
        ::unsetenv("SDL_VULKAN_LIBRARY");
        return 0;
    }
    Dl_info self{};
    // dladdr gives the path of the file this function was loaded from. Without it the result is 0,
    // and the window is made without the Vulkan flag.
    if (!::dladdr(reinterpret_cast<void*>(&vkGetInstanceProcAddr), &self) || !self.dli_fname) return 0;
    ::setenv("SDL_VULKAN_LIBRARY", self.dli_fname, 1);
    return SDL_WINDOW_VULKAN;
}

}  // namespace presenters::window
