// The PC presented in a desktop window through SDL2: the VGA's picture scaled onto the
// window, SDL's key and text events into the keyboard BIOS, waits that keep the window
// drawn and answering, and the ways out. Built into the window backend module only.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/Machine.h"
#include "os/HostSignals.h"
#include "pc/TypedAhead.h"
#include "presenters/picture/TextModePicture.h"
#include "presenters/window/WindowCanvas.h"
#include "presenters/window/WindowKeys.h"
#include "presenters/window/WindowPresenter.h"

namespace presenters::window {

class WindowPlatform final : public WindowPresenter {
public:
    WindowPlatform();
    ~WindowPlatform() override;

    bool Open(std::string& error) override;
    void SetTitle(const std::string& utf8) override;
    void SetIcon(const std::vector<std::uint8_t>& rgb, int size) override;
    void Attach(pc::Machine& machine) override { machine_ = &machine; }

    std::uint64_t Now() override;
    void SleepUntil(std::uint64_t deadline) override;
    void WaitForKey() override;
    void DisplayTouched() override;
    void Bell() override;
    bool EndRequested() override;
    [[noreturn]] void Exit(int code) override;

private:
    // One turn of the loop: the events waiting, the signals, a frame when one is due; then
    // a wait for the next event, at most until `deadline` (0: no limit).
    void Pump(std::uint64_t deadline);
    void HandleEvent(const SDL_Event& event);
    void HandleKey(const SDL_KeyboardEvent& key);
    void Closed();
    void HandleSignals();
    // Draws when the picture has changed (or its blink turned); at once when `now`, else at
    // the VGA's pace.
    void DrawIfDue(bool now);
    bool PictureChanged() const;
    std::uint64_t NextBlinkAt() const;
    void ToggleFullScreen();
    void Type(std::uint16_t word);
    void TakeTypedAhead();
    // The steps os::SleepUntil and os::WaitForKey wait with.
    auto WaitSteps();
    // The window closed, a hang-up or SIGTERM: the answers kept, the process ends as `signal`
    // would end it.
    [[noreturn]] void EndBySignal(int signal);
    // The connection to the display is gone, or the window was destroyed under the program:
    // as a hang-up, with nothing more asked of the window.
    [[noreturn]] void DisplayLost();
    void FitToDesktop();
    void Close();

    pc::Machine* machine_ = nullptr;
    SDL_Window* window_ = nullptr;
    WindowCanvas canvas_;
    std::uint32_t wakeEvent_ = 0;
    std::string title_;

    std::vector<std::uint8_t> picture_;
    picture::DrawnPicture drawnPicture_;
    std::uint64_t openedAt_ = 0;
    std::uint64_t lastFrameAt_ = 0;
    pc::DisplayGenerations drawn_{};
    bool drawnCursorOn_ = true, drawnCharactersOn_ = true;
    bool exposed_ = true;  // the window needs its picture again, changed or not

    pc::TypedAhead typedAhead_;
    std::optional<os::SignalWatch> signals_;  // once the window is open
    bool keyTypesText_ = true;  // the last key press was a character's, so its text is typed
    bool ending_ = false;
    bool ended_ = false;  // the program has ended; the window waits to be closed
    bool leave_ = false;  // and has been told to close
    int exitCode_ = 0;    // the program's, once it has ended
    bool displayLost_ = false;
    unsigned long x11Window_ = 0;  // the X window's id, on X
};

}  // namespace presenters::window
