// The terminal as this process holds it, from taking it to giving it back: the modes found
// and restored, the signal handlers, the pipe that wakes the event loop, and the crash path
// that puts the terminal back when nothing else can run. One exists while the program runs.
#pragma once

#include <string_view>
#include <termios.h>

namespace pc::terminal {

// Descriptors 0 to 2 that were closed at start are opened on /dev/null, so no file the
// program opens later (the wake pipe, an answer file) takes their place and is mistaken for
// standard input or written over as standard output. Call it before anything opens a file.
struct StandardDescriptors {
    bool inputWasClosed = false;
};
StandardDescriptors MakeStandardDescriptorsSane();

// What the signal handlers recorded since the last look.
struct PendingSignals {
    int breaks = 0;       // SIGINT: the PC's Ctrl+Break
    int endSignal = 0;    // SIGHUP, SIGTERM or SIGQUIT: the run ends as that signal would end it
    bool stop = false;    // a stop from outside that no continue has cancelled yet
    bool resumed = false; // a continue came: what the terminal shows may have changed
    bool windowChanged = false;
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
    // The ending signal caught and not yet acted on, 0 for none. Safe to ask from anywhere,
    // a call the signal cut short included.
    static int EndSignalCaught();

    // Stops the process as the pending stop from outside asks, and returns once it is
    // continued -- at once, without stopping, when a continue has come since.
    void StopUntilContinued();

    // Ends the process as `signal` would, its handler out of the way.
    [[noreturn]] static void EndAs(int signal);

private:
    void EnterRawMode();

    int in_, out_;
    bool taken_ = false;
    bool inIsTty_ = false;
    bool haveSavedTermios_ = false;
    struct termios savedTermios_ {};
    int savedInFlags_ = -1, savedOutFlags_ = -1;
    int breaksSeen_ = 0, continuesSeen_ = 0;
};

}  // namespace pc::terminal
