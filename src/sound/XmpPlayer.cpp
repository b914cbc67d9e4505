#include "sound/XmpPlayer.h"

#include <cstring>
#include <xmp.h>

namespace sound {

namespace {

xmp_context Context(void* context) { return static_cast<xmp_context>(context); }

// The loaders of the layout the driver checked (31 instruments, 4 channels, M.K. and its
// kin): ProTracker's, and Startrekker's for FLT4. libxmp tries its eighty-odd loaders in its
// own order and takes the first that claims the bytes, and some claim a module by a few
// bytes of its title; their players are not ready for a ProTracker module's contents, and
// one such (DIGI Booster's, for a title that starts so) never returns from a render.
bool IsCheckedLayout(const char* type) {
    return std::strcmp(type, "Amiga Protracker/Compatible") == 0 || std::strcmp(type, "Startrekker") == 0;
}

}  // namespace

XmpPlayer::XmpPlayer(XmpMix mix) : mix_(mix), context_(xmp_create_context()) {}

XmpPlayer::~XmpPlayer() {
    Unload();
    xmp_free_context(Context(context_));
}

bool XmpPlayer::Load(std::span<const std::uint8_t> module, int rate) {
    Unload();
    if (!context_) return false;
    xmp_context ctx = Context(context_);
    // The loader libxmp's test names is the one its load takes: the same loaders are tried
    // in the same order on the same bytes.
    xmp_test_info test{};
    if (module.empty() || xmp_test_module_from_memory(module.data(), static_cast<long>(module.size()), &test) != 0 ||
        !IsCheckedLayout(test.type)) {
        return false;
    }
    if (xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())) != 0) {
        return false;
    }
    // The song goes on at its first position after its last, whatever position the module
    // names for that. Told to the player rather than patched into the bytes: the restart
    // byte also tells the player which tracker's rules the module follows.
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    info.mod->rst = 0;
    if (xmp_start_player(ctx, rate, 0) != 0) {
        xmp_release_module(ctx);
        return false;
    }
    xmp_set_player(ctx, XMP_PLAYER_AMP, mix_.amplification);
    xmp_set_player(ctx, XMP_PLAYER_VOLUME, mix_.volume);
    xmp_set_player(ctx, XMP_PLAYER_MIX, mix_.separation);
    loaded_ = true;
    return true;
}

void XmpPlayer::Unload() {
    if (!loaded_) return;
    xmp_context ctx = Context(context_);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    loaded_ = false;
}

void XmpPlayer::SetChannelVolume(int channel, std::uint8_t volume) {
    if (!loaded_) return;
    // The player's channel volume runs 0-100.
    xmp_channel_vol(Context(context_), channel, (volume * 100 + 127) / 255);
}

void XmpPlayer::Render(std::int16_t* stereo, std::size_t frames) {
    if (!loaded_ || xmp_play_buffer(Context(context_), stereo, static_cast<int>(frames * 4), 0) != 0) {
        std::memset(stereo, 0, frames * 4);
    }
}

}  // namespace sound
