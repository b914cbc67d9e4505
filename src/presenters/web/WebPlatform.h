// The PC presented in a web page: the VGA's picture on a canvas, DOM keys into the keyboard
// BIOS, waits that hand the browser back its thread (Asyncify), and the end of the run shown
// under the picture. The page's script (site/zyphgen-page.js) is the other half: it owns the
// canvas, the event listeners and the links, and calls the entry points in WebMain.cpp.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/Machine.h"
#include "pc/Platform.h"
#include "presenters/kit/TypedAhead.h"
#include "presenters/web/WebKeys.h"

namespace pc::web {

class WebPlatform : public Platform {
public:
    WebPlatform();

    void Attach(Machine& machine) override { machine_ = &machine; }

    // From the page's event listeners, at any time, the program running or waiting. True
    // when the key was the PC's (the page then keeps it from the browser).
    bool KeyDown(std::string_view key, std::string_view code, Modifiers modifiers);
    void Paste(std::string_view utf8);

    // Draws the picture as it stands at `seconds` of page time. Gives the milliseconds until
    // the blinking cursor or text next changes, or -1 when nothing on screen blinks.
    double DrawFrame(double seconds);
    const std::uint8_t* Picture() const { return picture_.data(); }
    // The pixel rows [top, bottom) in which this frame differs from the one before: all the
    // page need copy to its canvas (a blinking cursor is 16 rows, not 400).
    int ChangedTop() const { return changedTop_; }
    int ChangedBottom() const { return changedBottom_; }

    // Platform
    std::uint64_t Now() override;
    void SleepUntil(std::uint64_t deadline) override;
    void WaitForKey() override;
    void DisplayTouched() override { AskForFrame(); }
    void SpeakerChanged(unsigned hz) override;
    void Bell() override;
    [[noreturn]] void Exit(int code) override;

private:
    void FindChangedRows();
    // A frame is asked of the page only when the picture can have changed.
    void AskForFrame();
    void TakeTypedAhead();
    void Type(std::uint16_t word);
    void Wake();

    Machine* machine_ = nullptr;
    kit::TypedAhead typedAhead_;
    std::vector<std::uint8_t> picture_;
    std::vector<std::uint8_t> shown_;  // the frame before, as the canvas has it
    int changedTop_ = 0, changedBottom_ = 0;
    DisplayGenerations drawn_{};
};

}  // namespace pc::web
