#include "presenters/terminal/TerminalSession.h"

#include "presenters/terminal/TerminalTraits.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace presenters::terminal {

namespace {

int stopSignalFd = -1;

// What the crash handler needs, set while the terminal is taken.
int crashInFd = -1;
int crashOutFd = -1;
struct termios crashTermios;
volatile sig_atomic_t crashHaveTermios = 0;
int crashInFlags = -1, crashOutFlags = -1;
constexpr std::size_t kMaxRestore = kMaxRestoreBytes;
char crashRestore[kMaxRestore];
volatile sig_atomic_t crashRestoreLength = 0;

// Async-signal-safe calls only. The restore goes out first, while the descriptor still
// cannot block; a terminal that takes nothing has its queue dropped to make room.
void OnCrash(int signal) {
    if (crashOutFd >= 0 && crashRestoreLength > 0) {
        const auto length = static_cast<std::size_t>(crashRestoreLength);
        if (::write(crashOutFd, crashRestore, length) < 0 && errno == EAGAIN) {
            ::tcflush(crashOutFd, TCOFLUSH);
            [[maybe_unused]] ssize_t n = ::write(crashOutFd, crashRestore, length);
        }
    }
    if (crashHaveTermios) ::tcsetattr(crashInFd, TCSANOW, &crashTermios);
    // The shell shares these open files: left non-blocking, its next read fails with EAGAIN.
    if (crashInFlags >= 0) ::fcntl(crashInFd, F_SETFL, crashInFlags);
    if (crashOutFlags >= 0) ::fcntl(crashOutFd, F_SETFL, crashOutFlags);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A stop from outside (SIGTSTP) is kept blocked, so it waits, pending, until the loop has
// put the terminal back and lets it through. A continue sent meanwhile discards it in the
// kernel (a SIGCONT drops pending stop signals), so however stops and continues are
// interleaved, the last one sent decides -- nothing is raised anew here, which could
// outlive a continue. SIGTTIN and SIGTTOU keep their default: they come only to a run put
// in the background, before it touches the terminal, and stop it then and there.
sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    return set;
}

}  // namespace

TerminalSession::~TerminalSession() { Release(); }

void TerminalSession::Take() {
    if (taken_) return;
    inIsTty_ = ::isatty(in_) == 1;
    haveSavedTermios_ = inIsTty_ && ::tcgetattr(in_, &savedTermios_) == 0;
    savedInFlags_ = ::fcntl(in_, F_GETFL);
    savedOutFlags_ = ::fcntl(out_, F_GETFL);

    crashInFd = in_;
    crashOutFd = out_;
    if (haveSavedTermios_) {
        crashTermios = savedTermios_;
        crashHaveTermios = 1;
    }
    crashInFlags = savedInFlags_;
    crashOutFlags = savedOutFlags_;

    os::CatchHostSignals({.continues = true, .windowChanges = true});
    const sigset_t stops = StopSignals();
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    for (int s : {SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(s, SIG_DFL);  // the stop, when let through
    if (stopSignalFd < 0) stopSignalFd = ::signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) os::CatchSignal(s, OnCrash);

    signals_.emplace();
    EnterRawMode();
    taken_ = true;
}

void TerminalSession::Retake() {
    if (taken_) return;
    EnterRawMode();
    taken_ = true;
}

void TerminalSession::EnterRawMode() {
    if (haveSavedTermios_) {
        struct termios raw = savedTermios_;
        // No line editing, no echo, no signals from keys (Ctrl+C arrives as byte 3 and is
        // the PC's Ctrl+Break), no CR/LF translation either way, 8-bit clean.
        raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(in_, TCSANOW, &raw);
    }
    // Writes must never hold the program up: a frame the terminal cannot take yet waits.
    if (savedOutFlags_ >= 0) ::fcntl(out_, F_SETFL, savedOutFlags_ | O_NONBLOCK);
    if (savedInFlags_ >= 0) ::fcntl(in_, F_SETFL, savedInFlags_ | O_NONBLOCK);
}

void TerminalSession::Release() {
    if (!taken_) return;
    taken_ = false;
    // At once, not after the output drains: a stuck link must not hold the way out.
    if (haveSavedTermios_) ::tcsetattr(in_, TCSANOW, &savedTermios_);
    if (savedInFlags_ >= 0) ::fcntl(in_, F_SETFL, savedInFlags_);
    if (savedOutFlags_ >= 0) ::fcntl(out_, F_SETFL, savedOutFlags_);
}

int TerminalSession::wakeFd() const { return os::WakeFd(); }

int TerminalSession::stopFd() const { return stopSignalFd; }

void TerminalSession::DrainWake() { os::DrainWake(); }

void TerminalSession::SetRestoreBytes(std::string_view bytes) {
    crashRestoreLength = 0;
    const std::size_t n = bytes.size() < kMaxRestore ? bytes.size() : kMaxRestore;
    std::memcpy(crashRestore, bytes.data(), n);
    crashRestoreLength = static_cast<sig_atomic_t>(n);
}

PendingSignals TerminalSession::TakeSignals() {
    PendingSignals p;
    if (signals_) static_cast<os::CaughtSignals&>(p) = signals_->Take();
    sigset_t pending;
    p.stop = ::sigpending(&pending) == 0 && sigismember(&pending, SIGTSTP) == 1;
    return p;
}

void TerminalSession::StopUntilContinued() {
    // The pending stop is let through and takes effect here; a continue sent since it came
    // has already discarded it, and then this returns at once.
    const sigset_t stops = StopSignals();
    ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    ::sigprocmask(SIG_BLOCK, &stops, nullptr);
    // The continue that ended the stop is this stop's, not news for the loop.
    if (signals_) signals_->ForgetContinues();
}

}  // namespace presenters::terminal
