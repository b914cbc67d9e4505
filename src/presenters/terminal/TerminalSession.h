// The terminal as this process holds it, from taking it to giving it back: the modes found
// and restored, the stops from outside, and the crash path that puts the terminal back when
// nothing else can run (the other signals are the kit's). One exists while the program runs.
#pragma once

#include <optional>
#include <string_view>
#include <termios.h>

#include "os/HostSignals.h"

namespace presenters::terminal {

// What the signal handlers recorded since the last look, and whether a stop from outside is
// pending that no continue has cancelled yet.
struct PendingSignals : os::CaughtSignals {
    bool stop = false;
};

class TerminalSession {
public:
    TerminalSession(int in, int out) : in_(in), out_(out) {}
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Saves the modes, installs the handlers and the wake pipe, and enters raw mode.
    void Take();
    // Raw mode and non-blocking descriptors again, after a stop.
    void Retake();
    // The modes and descriptor flags as found. The bytes that put the screen back are the
    // caller's to send first. Harmless when not taken.
    void Release();

    bool inputIsTerminal() const { return inIsTty_; }
    int wakeFd() const;
    // Readable while a stop from outside is pending (it is never read: the stop itself is
    // let through by StopUntilContinued).
    int stopFd() const;
    void DrainWake();

    // What a crash writes to the terminal before it ends the process; kept in step with what
    // the caller would send on an orderly way out.
    void SetRestoreBytes(std::string_view bytes);

    PendingSignals TakeSignals();

    // Stops the process as the pending stop from outside asks, and returns once it is
    // continued -- at once, without stopping, when a continue has come since.
    void StopUntilContinued();

private:
    void EnterRawMode();

    int in_, out_;
    bool taken_ = false;
    bool inIsTty_ = false;
    bool haveSavedTermios_ = false;
    struct termios savedTermios_ {};
    int savedInFlags_ = -1, savedOutFlags_ = -1;
    std::optional<os::SignalWatch> signals_;  // once taken
};

}  // namespace presenters::terminal
