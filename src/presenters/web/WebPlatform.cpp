#include "presenters/web/WebPlatform.h"

#include <emscripten.h>

#include <cstdlib>

#include "os/Clock.h"
#include "pc/KeyWords.h"
#include "presenters/picture/TextModePicture.h"

namespace presenters::web {

namespace {

// The page's side of a wait: the C++ stack is put aside (Asyncify) and the browser runs
// until the promise settles. A key wait is settled by the page when a key or a break
// arrives, so a program waiting for a key costs nothing: no timer runs.
// A browser stretches nested timeouts to 4 ms at least, so a timeout covers only the bulk
// of a wait and the page's message-channel yield the rest: the program's short fade steps
// keep their length, and a wait already due costs no more than one turn of the event loop.
EM_ASYNC_JS(void, PageSleep, (double ms), {
    await new Promise(function(resolve) {
        var start = performance.now();
        var end = start + ms;
        function step() {
            if (performance.now() < end) return Module.zyphYield(step);
            // For the benchmarks, which time the program's waits against what they asked.
            if (Module.zyphSleepEnded) Module.zyphSleepEnded(start, ms);
            // Keys the page holds (a long paste) go in as the program takes them.
            Module.zyphSlept();
            resolve();
        }
        if (ms > 6) setTimeout(step, ms - 3);
        else Module.zyphYield(step);
    });
});
// The program waits for a key: its screen has settled, and the page may hand it the keys it
// holds; either is done once the program is paused, so no call of the page's runs inside it.
EM_ASYNC_JS(void, PageWaitForInput, (), {
    await new Promise(function(resolve) {
        Module.zyphWake = resolve;
        Module.zyphWaiting();
    });
    Module.zyphWake = null;
});
EM_ASYNC_JS(void, PageWaitForever, (), {
    await new Promise(function() {});
});
EM_JS(void, PageAskForFrame, (), { Module.zyphAskForFrame(); });
EM_JS(void, PageDrawNow, (), { Module.zyphDrawNow(); });
EM_JS(void, PageFilesMayHaveChanged, (), { Module.zyphFilesMayHaveChanged(); });
EM_JS(void, PageBeep, (double hz, double seconds), { Module.zyphBeep(hz, seconds); });
EM_JS(void, PageProgramEnded, (int code), { Module.zyphProgramEnded(code); });

// The PC's bell, heard as the speaker's beep would be: short, at the BIOS's 896 Hz.
constexpr double kBellHz = 896.0;
constexpr double kBeepSeconds = 0.12;

}  // namespace

WebPlatform::WebPlatform() : picture_(picture::kPictureBytes) {}

bool WebPlatform::TypeWord(std::uint16_t word) {
    if (!machine_ || typedAhead_.room() <= 0) return false;
    typedAhead_.Type(word, *machine_);
    Wake();
    return true;
}

std::size_t WebPlatform::TypeText(std::string_view text, bool first, bool last) {
    if (!machine_) return 0;
    if (first) textAfterCr_ = false;
    const std::size_t taken = TypeTextPiece(
        text, last, textAfterCr_, [this] { return typedAhead_.room() > 0; },
        [this](std::uint16_t word) { typedAhead_.Type(word, *machine_); });
    Wake();
    return taken;
}

void WebPlatform::PressBreak() {
    if (machine_) typedAhead_.Break(*machine_);
    Wake();
}

void WebPlatform::TakeTypedAhead() {
    if (machine_) typedAhead_.MoveTo(*machine_);
}

void WebPlatform::Wake() {
    MAIN_THREAD_EM_ASM({ if (Module.zyphWake) Module.zyphWake(); });
}

double WebPlatform::DrawFrame(double seconds) {
    const pc::BlinkPhase phase = pc::BlinkPhaseAt(seconds);
    pc::BlinkPhase withoutCursor = phase;
    withoutCursor.cursorOn = false;
    changes_ = picture::DrawTextModeChanges(machine_->text, machine_->dac, machine_->video, withoutCursor, drawnPicture_,
                                        picture_.data());
    cursor_ = picture::CursorMarkOf(machine_->text, machine_->dac, machine_->video, phase);
    drawn_ = machine_->DisplayGeneration();
    if (!picture::PictureBlinks(machine_->text, machine_->video)) return -1;
    return (pc::NextBlinkTurn(seconds) - seconds) * 1000.0 + 1.0;
}

void WebPlatform::AskForFrame() {
    if (!machine_) return;
    if (machine_->DisplayGeneration() == drawn_) return;
    PageAskForFrame();
}

// The page's monotonic clock is the browser's performance.now(), the one its waits measure.
std::uint64_t WebPlatform::Now() { return os::MonotonicMicroseconds(); }

void WebPlatform::SleepUntil(std::uint64_t deadline) {
    AskForFrame();
    PageFilesMayHaveChanged();
    const std::uint64_t now = Now();
    // A wait whose time has come still hands the thread back, so the page draws and takes
    // keys even when the program keeps its schedule by waiting 0.
    PageSleep(deadline > now ? static_cast<double>(deadline - now) / 1000.0 : 0.0);
    TakeTypedAhead();
}

void WebPlatform::WaitForKey() {
    AskForFrame();
    PageFilesMayHaveChanged();
    TakeTypedAhead();
    while (!machine_->keyboard.Available() && !machine_->BreakPressed()) {
        PageWaitForInput();
        TakeTypedAhead();
    }
}

void WebPlatform::SpeakerChanged(unsigned hz) {
    // With no sound running, a short beep at the tone's pitch stands in for it.
    if (hz != 0) PageBeep(hz, kBeepSeconds);
}

void WebPlatform::Bell() { PageBeep(kBellHz, kBeepSeconds); }

void WebPlatform::Exit(int code) {
    // The last picture and the files as they were left stay on the page.
    PageDrawNow();
    PageFilesMayHaveChanged();
    PageProgramEnded(code);
    PageWaitForever();
    std::abort();  // never reached: nothing settles that wait
}

}  // namespace presenters::web
