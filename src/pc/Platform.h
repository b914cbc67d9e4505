// The narrow face between the emulated PC and whatever presents it: a terminal, a web page
// or a desktop window for the real program, the test machine for tests. Everything the PC
// cannot model by itself -- time passing, keys arriving, the picture and sound reaching a
// person, the process ending -- goes through here and nowhere else.
#pragma once

#include <cstdint>

namespace pc {

class Machine;

class Platform {
public:
    virtual ~Platform() = default;

    // The machine this presents, once it is built on this platform.
    virtual void Attach(Machine&) {}

    // Monotonic time in microseconds.
    virtual std::uint64_t Now() = 0;

    // Returns at `deadline` (or at once if it has passed). Keys that arrive meanwhile go
    // into the keyboard buffer and the display is kept up to date, as on a PC whose
    // interrupts keep running while a program waits.
    virtual void SleepUntil(std::uint64_t deadline) = 0;

    // Returns once the keyboard buffer holds a key or Ctrl+Break has been pressed.
    virtual void WaitForKey() = 0;

    // The text buffer changed. A presenter that has been quiet for a while shows it at once,
    // so a typed key's echo is seen before the program next waits.
    virtual void DisplayTouched() {}

    // The speaker's square wave, `hz` while sounding and 0 when silent, when no sound output
    // of the machine's carries it: a bell at its start stands in for the tone.
    virtual void SpeakerChanged(unsigned hz) {
        if (hz != 0) Bell();
    }

    // The BIOS bell (teletype output of 07h).
    virtual void Bell() = 0;

    // The host has told the run to end (a hang-up, SIGTERM, the terminal gone): from here on
    // nothing may wait for the outside world, and an interrupted call is not tried again.
    // Safe to ask at any moment, from inside a call a signal cut short too.
    virtual bool EndRequested() { return false; }

    // The process ends with `code`; the display is left showing the PC's last picture.
    [[noreturn]] virtual void Exit(int code) = 0;
};

}  // namespace pc
