// zyphgen in a web page: the PC presented by the web backend, with the module player driver
// resident and playing through Web Audio. The page's script reaches the backend through the
// entry points below, named zyph_* in the module's exports.
#include <emscripten.h>

#include <memory>

#include "pc/Machine.h"
#include "sound/DosMemory.h"
#include "sound/ModuleDriver.h"
#include "sound/XmpPlayer.h"
#include "presenters/web/WebAudioOutput.h"
#include "presenters/web/WebPlatform.h"
#include "program/shell/Shell.h"

namespace {

// The one page's backend, for the entry points; set before the program runs.
pc::web::WebPlatform* page = nullptr;
pc::web::WebAudioOutput* audio = nullptr;

}  // namespace

extern "C" {

// `modifiers`: bit 0 Shift, 1 Ctrl, 2 Alt, 3 Meta. Returns 1 when the key was the PC's.
EMSCRIPTEN_KEEPALIVE int zyph_key_down(const char* key, const char* code, int modifiers) {
    if (!page) return 0;
    const pc::web::Modifiers m{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0,
                               (modifiers & 8) != 0};
    return page->KeyDown(key, code, m) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void zyph_paste(const char* text) {
    if (page) page->Paste(text);
}

// Draws the picture; the pixels are then at zyph_picture(), and the rows that changed
// since the frame before are [zyph_changed_top(), zyph_changed_bottom()).
EMSCRIPTEN_KEEPALIVE double zyph_draw_frame(double seconds) { return page ? page->DrawFrame(seconds) : -1; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zyph_picture() { return page ? page->Picture() : nullptr; }
EMSCRIPTEN_KEEPALIVE int zyph_changed_top() { return page ? page->ChangedTop() : 0; }
EMSCRIPTEN_KEEPALIVE int zyph_changed_bottom() { return page ? page->ChangedBottom() : 0; }

// Renders `frames` of sound; left then right floats are then at zyph_audio_channels().
EMSCRIPTEN_KEEPALIVE void zyph_pull_audio(int frames) {
    if (audio) audio->Pull(frames);
}
EMSCRIPTEN_KEEPALIVE const float* zyph_audio_channels() { return audio ? audio->Channels() : nullptr; }

}  // extern "C"

int main() {
    static pc::web::WebPlatform platform;
    static pc::InstalledPc installed(platform);
    pc::Machine& machine = installed.machine();
    auto webAudio = std::make_unique<pc::web::WebAudioOutput>();
    audio = webAudio.get();
    static pc::sound::ModuleDriver sound(machine.dos, std::make_unique<pc::sound::XmpPlayer>(), std::move(webAudio),
                                         pc::sound::DosMemory::kConventionalFree,
                                         std::make_unique<pc::web::QuietOutput>());
    machine.InstallSound(&sound, &sound);
    page = &platform;
    RunShell();
}
