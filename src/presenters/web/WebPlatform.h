// The PC presented in a web page: the VGA's picture on a canvas, DOM keys into the keyboard
// BIOS, waits that hand the browser back its thread (Asyncify), and the end of the run shown
// under the picture. The page's script (site/zyphgen-page.js) is the other half: it owns the
// canvas, the event listeners and the links, and calls the entry points in WebMain.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/Machine.h"
#include "pc/Platform.h"
#include "pc/TypedAhead.h"
#include "presenters/picture/TextModePicture.h"
#include "presenters/web/WebKeys.h"

namespace presenters::web {

class WebPlatform : public pc::Platform {
public:
    WebPlatform();

    void Attach(pc::Machine& machine) override { machine_ = &machine; }

    // From the page's event listeners and waits, while the program is paused in a wait: each
    // call returns before the program goes on, so none of them may wait itself.
    //
    // The PC's typed-ahead queue is bounded; the page keeps what is typed past it (a long
    // paste, say) and feeds it as Room() allows, so nothing is refused and nothing grows
    // without end inside the program.
    int Room() const { return typedAhead_.room(); }
    // False when there is no room; the page keeps the word for later.
    bool TypeWord(std::uint16_t word);
    // Types UTF-8 `text` as characters until there is no room, and gives the bytes it took,
    // always whole characters. `first` starts a new text (a line end split between two
    // pieces is one Enter); `last` says no piece follows, so a broken character at its end
    // is dropped rather than waited for.
    std::size_t TypeText(std::string_view text, bool first, bool last);
    // Ctrl+Break, which throws away the keys typed before it, as the page does its own.
    void PressBreak();

    // Draws the picture as it stands at `seconds` of page time. Gives the milliseconds until
    // the blinking cursor or text next changes, or -1 when nothing on screen blinks.
    //
    // The cursor is not in the picture: the page lays it over the canvas on an element of
    // its own, so that its blink leaves the canvas as it was and the browser has nothing of
    // it to raster again.
    double DrawFrame(double seconds);
    const std::uint8_t* Picture() const { return picture_.data(); }
    // The areas in which this frame differs from the one before: all the page need copy to
    // its canvas.
    const picture::PictureChanges& Changes() const { return changes_; }
    // The cursor as this frame shows it over the picture.
    const std::optional<picture::CursorMark>& Cursor() const { return cursor_; }

    // Platform
    std::uint64_t Now() override;
    void SleepUntil(std::uint64_t deadline) override;
    void WaitForKey() override;
    void DisplayTouched() override { AskForFrame(); }
    void SpeakerChanged(unsigned hz) override;
    void Bell() override;
    [[noreturn]] void Exit(int code) override;

private:
    // A frame is asked of the page only when the picture can have changed.
    void AskForFrame();
    void TakeTypedAhead();
    void Wake();

    pc::Machine* machine_ = nullptr;
    pc::TypedAhead typedAhead_;
    bool textAfterCr_ = false;
    std::vector<std::uint8_t> picture_;
    picture::DrawnPicture drawnPicture_;  // what picture_, and so the canvas, shows
    picture::PictureChanges changes_;
    std::optional<picture::CursorMark> cursor_;
    pc::DisplayGenerations drawn_{};
};

}  // namespace presenters::web
