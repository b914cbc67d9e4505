#include "presenters/window/WindowPlatform.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include <SDL2/SDL_syswm.h>

#include "os/SignalsBlocked.h"
#include "os/Clock.h"
#include "os/WaitLoop.h"
#include "pc/Blink.h"
#include "presenters/picture/TextModePicture.h"
#include "presenters/window/DisplayChoice.h"
#include "presenters/window/LostDisplay.h"
#include "presenters/window/PictureFit.h"

namespace presenters::window {

namespace {

using pc::kFrameIntervalUs;

// The window system's wait cannot watch a pipe, so a thread of its own does and posts an
// event that ends the wait: a signal is acted on at once, however it falls against the loop.
void WatchSignals(std::uint32_t wakeEvent) {
    for (;;) {
        struct pollfd fd = {os::WakeFd(), POLLIN, 0};
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR) return;
        os::DrainWake();
        SDL_Event event{};
        event.type = wakeEvent;
        SDL_PushEvent(&event);
    }
}

// With no session bus to reach (none named, none at the user's runtime folder), D-Bus would
// start one of its own and note it in ~/.dbus, which may be the folder the answers go to. The
// window does without it instead: an input method or a screensaver's inhibition are all SDL
// asks of it.
void KeepDBusToAnExistingBus() {
    const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (named && *named) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat st {};
        if (::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

WindowPlatform* thePlatform = nullptr;

}  // namespace

WindowPlatform::WindowPlatform() : picture_(picture::kPictureBytes) {}

WindowPlatform::~WindowPlatform() { Close(); }

bool WindowPlatform::Open(std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A desktop's window system only, each tried before SDL is given it: SDL's other drivers
    // would run the program on no screen anyone sees, or on the console under the desktop.
    const std::string drivers = ChooseVideoDrivers(error);
    if (drivers.empty()) return false;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A window of text that mostly waits: the desktop's compositor stays on for it, as for
    // any other window (SDL turns it off by default, for games).
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    WindowCanvas::Prepare();
    KeepDBusToAnExistingBus();
    {
        // The window system's threads, and the signal watcher, keep the program's signals
        // off themselves: they inherit the mask held here.
        os::SignalsBlocked blocked;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = DisplayNames(drivers) + ": " + SDL_GetError();
            return false;
        }
        thePlatform = this;
        CatchLostDisplay([] { thePlatform->DisplayLost(); });
        if (!os::CatchHostSignals({})) {
            error = "no pipe for the signals";
            return false;
        }
        signals_.emplace();
        wakeEvent_ = SDL_RegisterEvents(1);
        std::thread(WatchSignals, wakeEvent_).detach();
    }

    int step = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) step = OpeningStep(usable.w, usable.h);
    // Made at the step the desktop's work area has room for; its frame is known once it is
    // shown (FitToDesktop).
    const bool wayland = std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0;
    const std::uint32_t graphics = WindowWithoutGl(wayland && !WindowCanvas::Accelerated());
    window_ = SDL_CreateWindow("Zyph application generator", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               step * kShownWidth, step * kShownHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | graphics);
    WindowWithoutGl(false);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    if (!canvas_.Open(window_, error)) {
        Close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, picture::kWidth / 2, kShownHeight / 2);
    FitToDesktop();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
        // Another client may destroy the window (xdotool windowclose): SDL says nothing of
        // it, and the next drawing would fail on a window that is gone.
        x11Window_ = info.info.x11.window;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    SDL_StartTextInput();
    openedAt_ = Now();
    return true;
}

void WindowPlatform::FitToDesktop() {
    // The desktop's work area (its screen less its panels: _NET_WORKAREA on X) must hold the
    // window with the frame the window manager put around it (_NET_FRAME_EXTENTS), the
    // border used to resize it included: else the window hangs off the screen.
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &usable) != 0) return;
    int top = 0, left = 0, bottom = 0, right = 0;
    // The window manager frames the window once it is shown, and says so a moment later; a
    // desktop without one, or a window system that does not tell, gives none.
    for (const std::uint64_t until = Now() + 300000; Now() < until;) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
            top = left = bottom = right = 0;
            break;
        }
        if (top + left + bottom + right > 0) break;
        SDL_Delay(10);
    }
    // Wayland tells a window neither the desktop's panels nor its frame (SDL has no word of
    // libdecor's title bar), and its usable area is the whole output: room is kept there for
    // a panel and a title bar.
    constexpr int kWaylandAllowance = 64;
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "wayland") == 0 && top + bottom == 0) top = kWaylandAllowance;
    const int roomWidth = usable.w - left - right, roomHeight = usable.h - top - bottom;
    const int step = OpeningStep(roomWidth, roomHeight);
    const int width = step * kShownWidth, height = step * kShownHeight;
    int shownWidth = 0, shownHeight = 0;
    SDL_GetWindowSize(window_, &shownWidth, &shownHeight);
    if (shownWidth != width || shownHeight != height) SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, usable.x + left + std::max(0, (roomWidth - width) / 2),
                          usable.y + top + std::max(0, (roomHeight - height) / 2));
}

void WindowPlatform::SetIcon(const std::vector<std::uint8_t>& rgb, int size) {
    // For the title bar and the task bar (on X: _NET_WM_ICON).
    if (!window_ || size <= 0 || rgb.size() != std::size_t(size) * std::size_t(size) * 3) return;
    // SDL copies the pixels into the window system's icon and never writes them.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgb.data()), size, size, 24,
                                                           size * 3, SDL_PIXELFORMAT_RGB24);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

void WindowPlatform::Close() {
    canvas_.Close();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

void WindowPlatform::SetTitle(const std::string& utf8) {
    title_ = utf8;
    if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
}

std::uint64_t WindowPlatform::Now() { return os::MonotonicMicroseconds(); }

auto WindowPlatform::WaitSteps() {
    return os::MakeWaitSteps(
        /*now*/ [this] { return Now(); },
        /*show*/ [this](bool now) { DrawIfDue(now); },
        /*keysReady*/
        [this] {
            TakeTypedAhead();
            return machine_->keyboard.Available() || machine_->BreakPressed();
        },
        /*pump*/ [this](std::uint64_t deadline) { Pump(deadline); });
}

void WindowPlatform::SleepUntil(std::uint64_t deadline) { os::SleepUntil(WaitSteps(), deadline); }

void WindowPlatform::WaitForKey() { os::WaitForKey(WaitSteps()); }

void WindowPlatform::DisplayTouched() {
    // Only after a quiet spell: a run of writes close together waits for the next frame.
    if (Now() >= lastFrameAt_ + pc::kFrameIntervalUs) DrawIfDue(true);
}

void WindowPlatform::Pump(std::uint64_t deadline) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    HandleSignals();

    std::uint64_t wakeAt = deadline;
    auto earliest = [&wakeAt](std::uint64_t t) {
        if (t != 0 && (wakeAt == 0 || t < wakeAt)) wakeAt = t;
    };
    if (PictureChanged()) earliest(lastFrameAt_ + pc::kFrameIntervalUs);
    earliest(NextBlinkAt());

    const std::uint64_t now = Now();
    if (wakeAt != 0 && wakeAt <= now) return;
    if (wakeAt == 0) {
        if (SDL_WaitEvent(&event)) HandleEvent(event);
    } else if (const std::uint64_t us = wakeAt - now; us >= 1000) {
        if (SDL_WaitEventTimeout(&event, static_cast<int>(us / 1000))) HandleEvent(event);
    } else {
        // Less than the window system's wait can count: the fades' steps keep their length.
        struct timespec ts = {0, static_cast<long>(us) * 1000};
        ::nanosleep(&ts, nullptr);
    }
    while (SDL_PollEvent(&event)) HandleEvent(event);
    HandleSignals();
}

void WindowPlatform::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: Closed(); break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) Closed();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            exposed_ = true;
        }
        break;
    case SDL_KEYDOWN: HandleKey(event.key); break;
    case SDL_SYSWMEVENT:
        if (const SDL_SysWMmsg* msg = event.syswm.msg; msg && msg->subsystem == SDL_SYSWM_X11 &&
            msg->msg.x11.event.type == DestroyNotify && msg->msg.x11.event.xdestroywindow.window == x11Window_) {
            DisplayLost();
        }
        break;
    case SDL_TEXTINPUT:
        if (keyTypesText_ && !ended_) TranslateTextInput(event.text.text, [this](std::uint16_t word) { Type(word); });
        break;
    default: break;
    }
}

void WindowPlatform::Closed() {
    // Closing the window is hanging up the line; once the run has ended, only the leaving.
    if (ended_) leave_ = true;
    else EndBySignal(SIGHUP);
}

void WindowPlatform::HandleKey(const SDL_KeyboardEvent& key) {
    const KeyResult r = TranslateKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
    keyTypesText_ = KeyTypesText(r);
    if (ended_) {
        leave_ = true;
        return;
    }
    switch (r.action) {
    case KeyAction::Word: Type(r.word); break;
    case KeyAction::Break:
        if (machine_) typedAhead_.Break(*machine_);
        break;
    case KeyAction::ToggleFullScreen:
        if (!key.repeat) ToggleFullScreen();
        break;
    case KeyAction::Text:
    case KeyAction::Dropped:
    case KeyAction::NotOurs: break;
    }
}

void WindowPlatform::HandleSignals() {
    if (!signals_) return;
    const os::CaughtSignals caught = signals_->Take();
    if (caught.endSignal != 0) EndBySignal(caught.endSignal);
    if (caught.breaks > 0 && machine_) typedAhead_.Break(*machine_);
}

void WindowPlatform::Type(std::uint16_t word) {
    if (machine_) typedAhead_.Type(word, *machine_);
}

void WindowPlatform::TakeTypedAhead() {
    if (machine_) typedAhead_.MoveTo(*machine_);
}

void WindowPlatform::ToggleFullScreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    exposed_ = true;
}

bool WindowPlatform::PictureChanged() const {
    if (!machine_) return false;
    if (exposed_) return true;
    if (machine_->DisplayGeneration() != drawn_) return true;
    if (!picture::PictureBlinks(machine_->text, machine_->video)) return false;
    const pc::BlinkPhase phase = pc::BlinkPhaseAt(static_cast<double>(os::MonotonicMicroseconds() - openedAt_) / 1e6);
    return phase.cursorOn != drawnCursorOn_ || phase.charactersOn != drawnCharactersOn_;
}

std::uint64_t WindowPlatform::NextBlinkAt() const {
    if (!machine_ || !picture::PictureBlinks(machine_->text, machine_->video)) return 0;
    const double turn = pc::NextBlinkTurn(static_cast<double>(os::MonotonicMicroseconds() - openedAt_) / 1e6);
    return openedAt_ + static_cast<std::uint64_t>(turn * 1e6) + 1;
}

void WindowPlatform::DrawIfDue(bool now) {
    if (!machine_ || !window_ || !PictureChanged()) return;
    const std::uint64_t t = Now();
    if (!now && t < lastFrameAt_ + pc::kFrameIntervalUs) return;
    const pc::BlinkPhase phase = pc::BlinkPhaseAt(static_cast<double>(t - openedAt_) / 1e6);
    const picture::PictureChanges changes =
        picture::DrawTextModeChanges(machine_->text, machine_->dac, machine_->video, phase, drawnPicture_, picture_.data());
    canvas_.Show(picture_.data(), changes, exposed_);
    drawn_ = machine_->DisplayGeneration();
    drawnCursorOn_ = phase.cursorOn;
    drawnCharactersOn_ = phase.charactersOn;
    exposed_ = false;
    lastFrameAt_ = t;
}

void WindowPlatform::Bell() {
    // With no audio output open, the window asks for attention as a terminal's bell does.
    if (window_) SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY);
}

bool WindowPlatform::EndRequested() { return os::EndSignalCaught() != 0 || ending_; }

void WindowPlatform::Exit(int code) {
    // A run told to end ends as told, even when a call the signal cut short sent the program
    // down its own way out.
    if (const int signal = os::EndSignalCaught(); signal != 0) EndBySignal(signal);
    // The last picture stays until it has been read: the window closes on a key or when it
    // is closed, and the process then ends with the program's code.
    DrawIfDue(true);
    ended_ = true;
    exitCode_ = code;
    SetTitle(title_ + " - the run has ended; any key closes the window");
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    while (!leave_) {
        Pump(0);
        DrawIfDue(true);
    }
    // SDL is left as it stands: the window goes with the process's connection to the
    // display, and the window system's libraries stay loaded to the end.
    std::exit(code);
}

void WindowPlatform::EndBySignal(int signal) {
    if (!ending_) {
        ending_ = true;
        // The program's answers first: its runtime writes out what it still holds.
        if (machine_) machine_->EndForHost();
    }
    // With the display gone, nothing of the window can be asked of it any more.
    if (!displayLost_) Close();
    os::EndAs(signal);
}

void WindowPlatform::DisplayLost() {
    displayLost_ = true;
    if (ended_) {
        // The run was over, its answers written: only the waiting for a key is cut short.
        std::fflush(nullptr);
        std::_Exit(exitCode_);
    }
    EndBySignal(SIGHUP);
}

}  // namespace presenters::window
