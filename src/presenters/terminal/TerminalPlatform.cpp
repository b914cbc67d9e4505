#include "presenters/terminal/TerminalPlatform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "presenters/kit/Clock.h"
#include "presenters/kit/HostSignals.h"

namespace pc::terminal {

namespace {

using kit::kFrameIntervalUs;
constexpr std::uint64_t kProbeTimeoutUs = 2'000'000;
// At the end, how long a terminal may take no bytes at all before the last picture is
// given up on.
constexpr std::uint64_t kFinalDrainUs = 1'000'000;
// How long the ways out that do not draw a last picture wait for a frame under way.
constexpr std::uint64_t kShortDrainUs = 200'000;
// At most this many bytes are read at once; the rest waits in the terminal.
constexpr int kReadChunk = 256;

// A glyph whose UTF-8 form is three bytes, then a request for the cursor's position. Row 3
// keeps the answer apart from any key's sequence.
constexpr char kProbe[] = "\x1b[3;1H\xE2\x94\x80\x1b[6n";
constexpr int kProbeRow = 3;

void Say(const char* line) {
    [[maybe_unused]] ssize_t n = ::write(2, line, std::char_traits<char>::length(line));
}

}  // namespace

TerminalPlatform::TerminalPlatform(int inFd, int outFd)
    : in_(inFd),
      out_(outFd),
      session_(inFd, outFd),
      output_(outFd),
      environment_(TerminalEnvironment::FromProcess()),
      traits_(TraitsOf(environment_, {})),
      writer_(traits_) {
    restore_.reserve(64);
}

TerminalPlatform::~TerminalPlatform() = default;

void TerminalPlatform::Attach(Machine& machine) {
    machine_ = &machine;
    source_.emplace(machine);
}

std::uint64_t TerminalPlatform::Now() { return kit::MonotonicMicroseconds(); }

void TerminalPlatform::Start(bool keyboardPresent) {
    if (!keyboardPresent) {
        // Nothing is taken yet, so there is nothing to put back.
        Say("zyphgen: there is no keyboard (standard input is closed); the run ends here\n");
        kit::EndAs(SIGHUP);
    }
    session_.Take();
    restore_.clear();
    AppendRestoreBytes(traits_, restore_);
    session_.SetRestoreBytes(restore_);
    QueryWindowSize();
    started_ = true;

    // Nothing waits for the probe's answer: the screen goes out under the guess and is
    // painted again if the answer disagrees.
    output_.Queue() += kProbe;
    probePending_ = true;
    probeSentAt_ = Now();
    decoder_.ExpectCursorReport(true);
    decoder_.SetCp437(traits_.charset == Charset::Cp437);
    Flush();
}

void TerminalPlatform::SetTraits(const TerminalTraits& traits) {
    const bool looksChange = traits.colours != traits_.colours || traits.charset != traits_.charset ||
                             traits.synchronizedOutput != traits_.synchronizedOutput;
    traits_ = traits;
    restore_.clear();
    AppendRestoreBytes(traits_, restore_);
    session_.SetRestoreBytes(restore_);
    decoder_.SetCp437(traits_.charset == Charset::Cp437);
    if (looksChange) {
        writer_.SetTraits(traits_);
        repaint_ = true;
    }
}

void TerminalPlatform::EndProbe(int column) {
    probePending_ = false;
    decoder_.ExpectCursorReport(false);
    SetTraits(TraitsOf(environment_, {true, column}));
    takeOver_ = true;
}

void TerminalPlatform::QueryWindowSize() {
    struct winsize ws {};
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
    }
    const bool small = columns_ < Frame::kColumns || rows_ < Frame::kRows;
    if (small && !tooSmall_) output_.Queue() += "\x1b[8;25;80t";  // ask the window to grow
    tooSmall_ = small;
    repaint_ = true;
}

void TerminalPlatform::SleepUntil(std::uint64_t deadline) {
    for (;;) {
        RenderIfDue(false);
        if (Now() >= deadline) break;
        Pump(deadline);
    }
}

void TerminalPlatform::WaitForKey() {
    // The last picture before a key read always goes out.
    RenderIfDue(true);
    for (;;) {
        // Keys decoded earlier than the 15-key buffer could take them come first; only when
        // there are none may the loop sleep until the terminal sends more.
        keys_.MoveTo(*machine_);
        if (machine_->keyboard.Available() || machine_->BreakPressed()) break;
        Pump(0);
        RenderIfDue(true);
    }
}

void TerminalPlatform::DisplayTouched() {
    // Only after a quiet spell: a run of writes close together waits for the next frame.
    if (started_ && output_.Idle() && Now() >= lastFrameAt_ + kFrameIntervalUs) RenderIfDue(true);
}

void TerminalPlatform::Pump(std::uint64_t deadline) {
    HandleSignals();
    keys_.MoveTo(*machine_);

    std::uint64_t wakeAt = deadline;
    auto earliest = [&wakeAt](std::uint64_t t) {
        if (t != 0 && (wakeAt == 0 || t < wakeAt)) wakeAt = t;
    };
    earliest(decoder_.Deadline());
    if ((repaint_ || source_->Changed()) && output_.Idle()) earliest(lastFrameAt_ + kFrameIntervalUs);
    if (probePending_) earliest(probeSentAt_ + kProbeTimeoutUs);

    const bool roomForKeys = keys_.room() > kReadChunk / 4;
    struct pollfd fds[4] = {
        {roomForKeys ? in_ : -1, POLLIN, 0},
        {output_.Idle() ? -1 : out_, POLLOUT, 0},
        {session_.wakeFd(), POLLIN, 0},
        {session_.stopFd(), POLLIN, 0},
    };
    struct timespec timeout;
    struct timespec* timeoutPtr = nullptr;
    if (wakeAt != 0) {
        const std::uint64_t now = Now();
        const std::uint64_t us = wakeAt > now ? wakeAt - now : 0;
        timeout.tv_sec = static_cast<time_t>(us / 1'000'000);
        timeout.tv_nsec = static_cast<long>(us % 1'000'000) * 1000;
        timeoutPtr = &timeout;
    }
    if (::ppoll(fds, 4, timeoutPtr, nullptr) < 0) {
        HandleSignals();
        return;
    }
    if (fds[2].revents & POLLIN) session_.DrainWake();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) Flush();
    decoder_.Tick(Now(), *this);
    if (probePending_ && Now() - probeSentAt_ > kProbeTimeoutUs) EndProbe(0);
    HandleSignals();
    keys_.MoveTo(*machine_);
}

void TerminalPlatform::HandleSignals() {
    const PendingSignals p = session_.TakeSignals();
    if (p.endSignal != 0) EndBySignal(p.endSignal);
    for (int i = 0; i < p.breaks; ++i) OnBreak();
    if (p.stop) StopHere();
    if (p.windowChanged || p.resumed) QueryWindowSize();
}

void TerminalPlatform::StopHere() {
    // Give the terminal back while stopped, take it again, repainted, on resume.
    const bool stuck = !output_.Drain(100'000);
    GiveTerminalBack(stuck, 100'000);
    session_.StopUntilContinued();
    session_.Retake();
    writer_.Invalidate();
    takeOver_ = true;
    QueryWindowSize();
}

void TerminalPlatform::ReadInput() {
    std::uint8_t buffer[kReadChunk];
    // No more bytes than the key queue has room for: a byte makes at most one key (and an
    // Esc held back from the last read one more), so nothing typed is ever dropped.
    const auto room = static_cast<std::size_t>(keys_.room() - 1);
    if (room == 0) return;  // a read of nothing would look like the end of input
    const ssize_t n = ::read(in_, buffer, std::min(sizeof buffer, room));
    if (n > 0) {
        decoder_.Feed(buffer, static_cast<std::size_t>(n), Now(), *this);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of input or an error on it: the terminal is gone, as on a hang-up.
    EndAsTerminalGone();
}

void TerminalPlatform::OnKey(std::uint16_t word) { keys_.Type(word, *machine_); }

void TerminalPlatform::OnBreak() { keys_.Break(*machine_); }

void TerminalPlatform::OnCursorReport(int row, int column) {
    if (!probePending_ || row != kProbeRow) return;
    EndProbe(column);
}

void TerminalPlatform::RenderIfDue(bool now) {
    if (!started_) return;
    if (!output_.Idle()) {
        // The terminal has not taken the last frame yet; a newer one waits for it.
        Flush();
        if (!output_.Idle()) return;
    }
    if (!repaint_ && !takeOver_ && !source_->Changed()) return;
    const std::uint64_t t = Now();
    if (!now && t < lastFrameAt_ + kFrameIntervalUs) return;
    std::string& out = output_.Queue();
    if (takeOver_) {
        takeOver_ = false;
        out += TakeOverBytes(traits_);
    }
    const bool repaint = repaint_;
    if (repaint_) {
        repaint_ = false;
        writer_.Invalidate();
        out += "\x1b[0m\x1b[H\x1b[2J";
    }
    source_->Take(frame_);
    if (tooSmall_) {
        // The notice stands still while the run goes on underneath: it is written again
        // only when the size changes.
        if (repaint) {
            char notice[160];
            std::snprintf(notice, sizeof notice, "zyphgen needs a terminal of 80 x 25; this one is %d x %d.",
                          columns_, rows_);
            out += notice;
        }
        writer_.Invalidate();
    } else {
        writer_.Render(frame_, out);
    }
    lastFrameAt_ = t;
    Flush();
}

void TerminalPlatform::Flush() {
    if (output_.Flush() || ending_) return;
    EndAsTerminalGone();
}

void TerminalPlatform::Bell() {
    output_.Queue() += '\a';  // behind any frame still on its way
    Flush();
}

void TerminalPlatform::GiveTerminalBack(bool stuck, std::uint64_t drainUs) {
    if (!started_) return;
    // A terminal that has stopped reading still has the stale frame queued: the restore
    // must not wait behind it.
    if (stuck) output_.Discard();
    output_.Queue() += restore_;
    output_.Drain(drainUs);
    session_.Release();
}

bool TerminalPlatform::EndRequested() { return kit::EndSignalCaught() != 0 || ending_; }

void TerminalPlatform::Exit(int code) {
    // A run told to end ends as told, even when a call the signal cut short sent the program
    // down its own way out.
    if (const int signal = kit::EndSignalCaught(); signal != 0) EndBySignal(signal);
    // The last picture goes out whole before the terminal is handed back, unless the
    // terminal has stopped taking bytes: then what is queued is dropped for the restore.
    bool stuck = !output_.Drain(kFinalDrainUs);
    if (!stuck) {
        RenderIfDue(true);
        stuck = !output_.Drain(kFinalDrainUs);
    }
    ending_ = true;
    GiveTerminalBack(stuck, stuck ? kShortDrainUs : kFinalDrainUs);
    started_ = false;
    std::exit(code);
}

void TerminalPlatform::EndAsTerminalGone() {
    // Said where someone may still read it: on standard error, when that is not the
    // terminal that went away (run with no terminal at all, say, or from a script).
    struct stat err, term;
    if (::fstat(2, &err) == 0 && ::fstat(out_, &term) == 0 && (err.st_dev != term.st_dev || err.st_ino != term.st_ino))
        Say("zyphgen: the terminal has gone (end of input); the run ends here\n");
    EndBySignal(SIGHUP);
}

void TerminalPlatform::EndBySignal(int signal) {
    if (ending_) return;
    ending_ = true;
    // The program's answers first: its runtime writes out what it still holds.
    if (machine_) machine_->EndForHost();
    // After a hang-up there may be no one to write to; put back what can be, briefly.
    const bool hangUp = signal == SIGHUP;
    const bool stuck = hangUp || !output_.Drain(kShortDrainUs);
    GiveTerminalBack(stuck, hangUp ? 0 : kShortDrainUs);
    started_ = false;
    kit::EndAs(signal);
}

}  // namespace pc::terminal
