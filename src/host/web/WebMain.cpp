// zyphgen in a web page: the PC presented by the web backend, with the module player driver
// resident and playing through Web Audio. The page's script reaches the backend through the
// entry points below, named zyph_* in the module's exports.
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "pc/Machine.h"
#include "sound/DosMemory.h"
#include "sound/ModuleDriver.h"
#include "sound/ModuleFormat.h"
#include "sound/XmpPlayer.h"
#include "presenters/web/PageInterface.h"
#include "presenters/web/WebAudioOutput.h"
#include "presenters/web/ScreenText.h"
#include "presenters/web/WebPlatform.h"
#include "program/shell/Shell.h"

namespace {

// The one page's backend, for the entry points; set before the program runs.
presenters::web::WebPlatform* page = nullptr;
presenters::web::WebAudioOutput* audio = nullptr;
pc::Machine* thePc = nullptr;  // the page's PC, for the screen's text

// Everything the page hands the program or reads from it passes through these two blocks in
// the program's static memory, never through the C stack: the page calls the entry points
// while the program is paused in one of its waits, when a call that left anything on the
// stack would leave it there for good.
constexpr std::size_t kInputBytes = 16 * 1024;
char input[kInputBytes];
constexpr std::size_t kOutputBytes = 8 * 1024;  // 25 rows of 80 characters of up to 3 bytes
char output[kOutputBytes];

std::string_view Input(int bytes) {
    return {input, static_cast<std::size_t>(std::clamp(bytes, 0, static_cast<int>(kInputBytes)))};
}

// An area of the picture handed to the page: x, y, width, height and one word more.
int areaOut[5];
int* AreaOut(const presenters::picture::PictureArea& a) {
    areaOut[0] = a.x, areaOut[1] = a.y, areaOut[2] = a.width, areaOut[3] = a.height;
    return areaOut;
}

namespace iface = presenters::web::page;
static_assert(iface::kColumns == pc::TextBuffer::kColumns && iface::kRows == pc::TextBuffer::kRows);
static_assert(2 * iface::kNameBytes <= static_cast<int>(kInputBytes));

// `text` at zyph_output(), cut to fit; gives its bytes.
int Output(std::string_view text) {
    const std::size_t n = std::min(text.size(), kOutputBytes);
    std::memcpy(output, text.data(), n);
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zyph_input() { return input; }
EMSCRIPTEN_KEEPALIVE int zyph_input_size() { return static_cast<int>(kInputBytes); }
EMSCRIPTEN_KEEPALIVE const char* zyph_output() { return output; }

// A key event, its KeyboardEvent.key in the input's first `keyBytes` and its .code in the
// `codeBytes` after them; `modifiers`: bit 0 Shift, 1 Ctrl, 2 Alt, 3 Meta. Gives the key word
// to type, or -1 for a key that is the browser's, -2 for one the PC swallows, -3 for
// Ctrl+Break. Types nothing: the page keeps keys in order with the text it feeds.
EMSCRIPTEN_KEEPALIVE int zyph_key(int keyBytes, int codeBytes, int modifiers) {
    const std::string_view both = Input(keyBytes + codeBytes);
    const presenters::web::Modifiers m{(modifiers & iface::kShiftBit) != 0, (modifiers & iface::kCtrlBit) != 0,
                                       (modifiers & iface::kAltBit) != 0, (modifiers & iface::kMetaBit) != 0};
    const auto r = presenters::web::TranslateKey(both.substr(0, std::min(both.size(), std::size_t(keyBytes))),
                                         both.substr(std::min(both.size(), std::size_t(keyBytes))), m);
    switch (r.action) {
    case presenters::web::KeyAction::NotOurs: return iface::kNotOurs;
    case presenters::web::KeyAction::Dropped: return iface::kDropped;
    case presenters::web::KeyAction::Break: return iface::kBreak;
    case presenters::web::KeyAction::Word: return r.word;
    case presenters::web::KeyAction::Character: break;  // the page's keys come back as their words
    }
    return iface::kDropped;
}

// How many key words the program can take now.
EMSCRIPTEN_KEEPALIVE int zyph_room() { return page ? page->Room() : 0; }
EMSCRIPTEN_KEEPALIVE int zyph_type_word(int word) {
    return page && page->TypeWord(static_cast<std::uint16_t>(word)) ? 1 : 0;
}
// Types the input's first `bytes` of UTF-8 text as far as there is room; gives the bytes
// taken. `flags`: bit 0 the first piece of a text, bit 1 its last.
EMSCRIPTEN_KEEPALIVE int zyph_type_text(int bytes, int flags) {
    if (!page) return 0;
    return static_cast<int>(page->TypeText(Input(bytes), (flags & iface::kFirstPiece) != 0,
                                           (flags & iface::kLastPiece) != 0));
}
EMSCRIPTEN_KEEPALIVE void zyph_press_break() {
    if (page) page->PressBreak();
}

// The bytes a module file must hold when its header is the input's first `bytes`, as the
// driver judges a module, or -1 when it is not a 4-channel ProTracker module.
EMSCRIPTEN_KEEPALIVE int zyph_module_bytes(int bytes) {
    const std::string_view header = Input(bytes);
    const auto need = sound::ModuleBytes(
        {reinterpret_cast<const std::uint8_t*>(header.data()), header.size()});
    return need ? static_cast<int>(*need) : -1;
}

// The memory the driver has for a module: DOS's free conventional memory.
EMSCRIPTEN_KEEPALIVE int zyph_module_memory() { return static_cast<int>(sound::DosMemory::kConventionalFree); }

// The screen's text as it reads in the page (rows joined by line feeds) at zyph_output(); gives its bytes.
EMSCRIPTEN_KEEPALIVE int zyph_screen_text() {
    if (!thePc) return 0;
    std::size_t at = 0;
    for (int row = 0; row < pc::TextBuffer::kRows; ++row) {
        const std::string line = presenters::web::ScreenRowText(thePc->text, row);
        const std::size_t n = std::min(line.size(), kOutputBytes - 1 - at);
        std::memcpy(output + at, line.data(), n);
        at += n;
        if (row + 1 < pc::TextBuffer::kRows && at < kOutputBytes) output[at++] = '\n';
    }
    return static_cast<int>(at);
}
// The screen said as a new screen is, what can be done on it first, at zyph_output(); gives
// its bytes.
EMSCRIPTEN_KEEPALIVE int zyph_screen_words() {
    if (!thePc) return 0;
    const auto& video = thePc->video;
    return Output(presenters::web::ScreenWords(thePc->text, video.CursorVisible() ? video.CursorRow() : -1,
                                               video.CursorColumn()));
}
// The field at the cursor at zyph_output(): its label, a line feed, what it holds, a line
// feed and its row; an empty label where the cursor is in no field. Gives its bytes.
EMSCRIPTEN_KEEPALIVE int zyph_field() {
    if (!thePc) return 0;
    const auto& video = thePc->video;
    const presenters::web::Field f = presenters::web::FieldAt(thePc->text, video.CursorRow(), video.CursorColumn());
    return Output(f.label + "\n" + f.value + "\n" + std::to_string(video.CursorRow()));
}
// The cursor's zero-based cell, row * 80 + column, negative (-1 - cell) while it is hidden.
EMSCRIPTEN_KEEPALIVE int zyph_cursor() {
    if (!thePc) return 0;
    const int cell = thePc->video.CursorRow() * pc::TextBuffer::kColumns + thePc->video.CursorColumn();
    return thePc->video.CursorVisible() ? cell : -1 - cell;
}

// Draws the picture; the pixels are then at zyph_picture(), and what changed since the frame
// before is in the areas below.
EMSCRIPTEN_KEEPALIVE double zyph_draw_frame(double seconds) { return page ? page->DrawFrame(seconds) : -1; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zyph_picture() { return page ? page->Picture() : nullptr; }
// The areas the frame changed: how many, and the `i`th's x, y, width and height in dots.
EMSCRIPTEN_KEEPALIVE int zyph_changed_areas() { return page ? page->Changes().count : 0; }
EMSCRIPTEN_KEEPALIVE const int* zyph_changed_area(int i) {
    if (!page || i < 0 || i >= page->Changes().count) return nullptr;
    return AreaOut(page->Changes().areas[static_cast<std::size_t>(i)]);
}
// The cursor this frame lays over the picture: its area as above, then its colour as
// 0xRRGGBB; none (a null pointer) while it is not seen.
EMSCRIPTEN_KEEPALIVE const int* zyph_cursor_mark() {
    if (!page || !page->Cursor()) return nullptr;
    const presenters::picture::CursorMark& c = *page->Cursor();
    int* out = AreaOut(c.area);
    out[4] = c.colour.r << 16 | c.colour.g << 8 | c.colour.b;
    return out;
}

// Renders `frames` of sound; left then right floats are then at zyph_audio_channels().
EMSCRIPTEN_KEEPALIVE void zyph_pull_audio(int frames) {
    if (audio) audio->Pull(frames);
}
EMSCRIPTEN_KEEPALIVE const float* zyph_audio_channels() { return audio ? audio->Channels() : nullptr; }

}  // extern "C"

int main() {
    static presenters::web::WebPlatform platform;
    static pc::InstalledPc installed(platform);
    pc::Machine& machine = installed.machine();
    auto webAudio = std::make_unique<presenters::web::WebAudioOutput>();
    audio = webAudio.get();
    static sound::ModuleDriver sound(machine.dos, std::make_unique<sound::XmpPlayer>(), std::move(webAudio),
                                         sound::DosMemory::kConventionalFree,
                                         std::make_unique<presenters::web::QuietOutput>());
    machine.InstallSound(&sound, &sound);
    page = &platform;
    thePc = &machine;
    RunShell();
}
