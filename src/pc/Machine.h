// The emulated PC the program runs on: its text buffer, video BIOS, VGA DAC, keyboard BIOS,
// timer and speaker, DOS files, the Ctrl+Break flag and the module player driver. The
// program reaches it through `Pc()`, as it would reach the BIOS, DOS and the I/O ports; a
// presenter (the terminal, the page, the window, or the test machine) shows it and feeds it
// keys through `Platform`, and the machine does the rest: where a key goes, where the
// speaker is heard, what ending the run for the host takes.
#pragma once

#include <cstdint>

#include "pc/DosFiles.h"
#include "pc/KeyboardBios.h"
#include "pc/ModuleKit.h"
#include "pc/Platform.h"
#include "pc/SpeakerSound.h"
#include "pc/TextBuffer.h"
#include "pc/Timer.h"
#include "pc/VgaDac.h"
#include "pc/VideoBios.h"

namespace pc {

// Sees every OUT the program makes, for tests that count or order port writes.
class PortObserver {
public:
    virtual ~PortObserver() = default;
    virtual void PortWritten(std::uint16_t port, std::uint8_t value) = 0;
};

// What a presenter compares to tell the picture moved: the change counts of the text buffer,
// the DAC and the video BIOS (cursor, mode). The start value matches no machine's.
struct DisplayGenerations {
    std::uint64_t text = ~0ull, dac = ~0ull, video = ~0ull;
    friend bool operator==(const DisplayGenerations&, const DisplayGenerations&) = default;
};

class Machine {
public:
    explicit Machine(Platform& platform);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Platform& platform() { return platform_; }

    DisplayGenerations DisplayGeneration() const {
        return {text.Generation(), dac.Generation(), video.Generation()};
    }

    // I/O ports.
    void Out(std::uint16_t port, std::uint8_t value);
    std::uint8_t In(std::uint16_t port);
    void SetPortObserver(PortObserver* observer) { portObserver_ = observer; }

    // The keyboard interrupt: a key pressed goes into the BIOS buffer. False when the buffer
    // is full and the key is not taken; the presenter keeps it for later.
    bool TypeKey(std::uint16_t word) { return keyboard.Push(word); }

    // Interrupt 16h, function 00h: the next key word, waiting for one. Returns 0 without a
    // key when Ctrl+Break is pressed while it waits, so the caller can act on the flag.
    std::uint16_t ReadKey();

    // The Ctrl+Break flag, set from the break interrupt (a presenter's Ctrl+C or Pause, or SIGINT)
    // and acted on by the program at its next key read or console write.
    bool BreakPressed() const { return breakPressed_; }
    void PressBreak() { breakPressed_ = true; }
    void ClearBreak() { breakPressed_ = false; }

    // The sound card's driver and where the speaker's square wave is heard; either may be
    // null. A speaker no sound carries is left to the presenter (Platform::SpeakerChanged).
    void InstallSound(ModuleKit* kit, SpeakerSound* speaker);

    // Interrupt 21h, function 4Ch. Restoring the interrupt vectors found at start takes the
    // timer interrupt back from the module driver, so no music outlives the process, and
    // unhooks the host's end of the run.
    [[noreturn]] void EndProcess(int code);

    // The host ends the run under the program (the line dropped, SIGHUP, SIGTERM), an event
    // a DOS PC never had. The program's runtime hooks it at start, as it would an interrupt
    // vector, to put on disk what must not be lost. A presenter about to end the run for the
    // host calls EndForHost, which runs the hooked handler once and then stops the module
    // player, as ending the process does.
    using HostEndHandler = void (*)();
    void HookHostEnd(HostEndHandler handler) { hostEnd_ = handler; }
    void EndForHost();

private:
    Platform& platform_;  // first: the units below keep a reference to it

public:
    TextBuffer text;
    VideoBios video;
    VgaDac dac;
    KeyboardBios keyboard;
    Timer timer;
    DosFiles dos;
    ModuleKit* moduleKit = nullptr;  // the resident driver, when one is loaded

private:
    PortObserver* portObserver_ = nullptr;
    bool breakPressed_ = false;
    HostEndHandler hostEnd_ = nullptr;
};

// The PC the program runs on. Exactly one is installed while the program runs.
Machine& Pc();
void InstallPc(Machine* machine);

// A PC wired for a run, the same way wherever it runs: the machine on `presenter`, the
// presenter attached to it, and the machine installed as the one PC until this ends. The
// sound is the caller's to install (Machine::InstallSound).
class InstalledPc {
public:
    explicit InstalledPc(Platform& presenter);
    ~InstalledPc();
    InstalledPc(const InstalledPc&) = delete;
    InstalledPc& operator=(const InstalledPc&) = delete;

    Machine& machine() { return machine_; }

private:
    Machine machine_;
};

}  // namespace pc
