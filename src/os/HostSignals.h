// The host's signals as a presenter of the PC takes them: one set of handlers and one pipe
// that wakes the presenter's wait, whichever presenter runs. The handlers only count and
// wake; the presenter's loop acts on what they counted.
//   SIGINT                   the PC's Ctrl+Break
//   SIGHUP, SIGTERM, SIGQUIT the run ends, as that signal would end it
//   SIGCONT, SIGWINCH        (when asked for) resumed, and the terminal's size changed
//   SIGPIPE, SIGXFSZ         ignored: a vanished reader and a file-size limit show up as
//                            failing writes, which the program meets as DOS would
#pragma once

namespace os {

struct SignalsWanted {
    bool continues = false;
    bool windowChanges = false;
};

// Installs the handlers and the wake pipe. False when no pipe could be made: the handlers
// still count, but nothing wakes a wait for them.
bool CatchHostSignals(SignalsWanted wanted);

// A handler that cuts blocking calls short (no SA_RESTART), so a wait sees the signal.
void CatchSignal(int signal, void (*handler)(int));

// Readable once a caught signal has woken it; -1 without a pipe.
int WakeFd();
void DrainWake();

// What the handlers recorded since the last look.
struct CaughtSignals {
    int breaks = 0;        // SIGINT
    int endSignal = 0;     // the ending signal, 0 for none; it stays until the process ends
    bool resumed = false;  // a continue came: what the screen shows may have changed
    bool windowChanged = false;
};

class SignalWatch {
public:
    // Counts from now: signals caught before are not seen.
    SignalWatch();
    CaughtSignals Take();
    // The continues caught so far are no news (they ended a stop the caller made itself).
    void ForgetContinues();

private:
    int breaksSeen_ = 0, continuesSeen_ = 0;
};

// The ending signal caught and not yet acted on, 0 for none. Safe to ask from anywhere, a
// call the signal cut short included.
int EndSignalCaught();

// Ends the process as `signal` would, its handler out of the way and the signal unblocked.
[[noreturn]] void EndAs(int signal);

}  // namespace os
