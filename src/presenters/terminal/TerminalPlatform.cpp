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

#include "os/Clock.h"
#include "pc/Blink.h"
#include "os/HostSignals.h"

namespace presenters::terminal {

namespace {

using pc::kFrameIntervalUs;
constexpr std::uint64_t kProbeTimeoutUs = 2'000'000;
// Once the cursor report is in, how long the rest of the probe's answers may take: a
// terminal answers in turn, so they follow at once where they come at all.
constexpr std::uint64_t kProbeRestUs = 250'000;
// A terminal slower than the probe's wait may still answer it; until the last answer or this
// long after the start, what it answers with is not taken for keys.
constexpr std::uint64_t kLateAnswersUs = 10'000'000;
// Frames a terminal that answers may have on their way: two while the one on its way is small
// (a fade step through the palette) or the caller takes it within a few frames' time, which
// keeps a far line busy (and hides a socket's delayed acknowledgement), and else one, so what
// a slow caller sees is never more than that frame behind.
constexpr int kMaxUnanswered = 2;
constexpr std::size_t kSmallFrameBytes = 512;
constexpr std::uint64_t kQuickCallerUs = 4 * pc::kFrameIntervalUs;
// A frame this big or bigger tells how fast the caller takes bytes; a small one, only how far
// away it is.
constexpr std::size_t kMeasuringFrameBytes = 2048;
// The primary device attributes: asked after each frame, answered once the terminal has
// processed every byte before it, and never taken for a key.
constexpr char kAnswerRequest[] = "\x1b[c";
// A terminal that has answered before and then stops (a multiplexer detached, say) is paced
// by the output queue from then on.
constexpr std::uint64_t kAnswerTimeoutUs = 10'000'000;
// At the end, how long a terminal may take no bytes at all before the last picture is
// given up on.
constexpr std::uint64_t kFinalDrainUs = 1'000'000;
// At the end, how long the answers owed may take to come at all: a slow line's caller reads
// a whole repaint before it answers.
constexpr std::uint64_t kFinalAnswersUs = 2'000'000;
// How long the ways out that do not draw a last picture wait for a frame under way.
constexpr std::uint64_t kShortDrainUs = 200'000;
// At most this many bytes are read at once; the rest waits in the terminal.
constexpr int kReadChunk = 256;

// The row the probe's cursor report comes from (see ProbeBytes).
constexpr int kProbeRow = 3;
constexpr char kGrowRequest[] = "\x1b[8;25;80t";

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
    restore_.reserve(kMaxRestoreBytes);
    restoreAfterCut_.reserve(kMaxRestoreBytes);
}

TerminalPlatform::~TerminalPlatform() = default;

void TerminalPlatform::Attach(pc::Machine& machine) {
    machine_ = &machine;
    source_.emplace(machine);
}

std::uint64_t TerminalPlatform::Now() { return os::MonotonicMicroseconds(); }

void TerminalPlatform::Start(bool keyboardPresent) {
    if (!keyboardPresent) {
        // Nothing is taken yet, so there is nothing to put back.
        Say("zyphgen: there is no keyboard (standard input is closed); the run ends here\n");
        os::EndAs(SIGHUP);
    }
    session_.Take();
    SetTraits(traits_);
    QueryWindowSize();
    started_ = true;

    // Nothing waits for the probe's answers: the screen goes out under the guess and is
    // painted again if the answers disagree.
    output_.Queue() += ProbeBytes(environment_);
    probePending_ = true;
    probeDeadline_ = Now() + kProbeTimeoutUs;
    decoder_.ExpectCursorReport(true);
    decoder_.ExpectControlStrings(true);
    stringsExpectedUntil_ = Now() + kLateAnswersUs;
    decoder_.SetCp437(traits_.charset == Charset::Cp437);
    Flush();
}

void TerminalPlatform::SetTraits(const TerminalTraits& traits) {
    const bool looksChange = traits.colours != traits_.colours || traits.charset != traits_.charset ||
                             traits.synchronizedOutput != traits_.synchronizedOutput;
    traits_ = traits;
    restore_.clear();
    AppendRestoreBytes(traits_, false, restore_);
    restoreAfterCut_.clear();
    AppendRestoreBytes(traits_, true, restoreAfterCut_);
    session_.SetRestoreBytes(crashRestoreCut_ ? restoreAfterCut_ : restore_);
    decoder_.SetCp437(traits_.charset == Charset::Cp437);
    if (looksChange) {
        writer_.SetTraits(traits_);
        repaint_ = true;
    }
}

void TerminalPlatform::EndProbe() {
    probePending_ = false;
    probe_.over = true;
    decoder_.ExpectCursorReport(false);
    SetTraits(TraitsOf(environment_, probe_));
    takeOver_ = true;
    // Asked only now that it is known whether this terminal grows its window for it.
    if (tooSmall_ && traits_.growsWindow) output_.Queue() += kGrowRequest;
}

void TerminalPlatform::KeepCrashRestore() {
    // A frame half sent leaves the terminal inside a sequence the crash restore must end.
    const bool cut = !output_.Idle();
    if (cut == crashRestoreCut_) return;
    crashRestoreCut_ = cut;
    session_.SetRestoreBytes(cut ? restoreAfterCut_ : restore_);
}

bool TerminalPlatform::AwaitingAnswers() const {
    // Answers come in order, so the frame still unanswered when one is owed is the last sent.
    const bool quick = lastFrameBytes_ <= kSmallFrameBytes ||
                       (callerBytesPerSecond_ > 0 &&
                        lastFrameBytes_ * 1'000'000 / callerBytesPerSecond_ <= kQuickCallerUs);
    const int allowed = quick ? kMaxUnanswered : 1;
    return traits_.acknowledges && unanswered_ >= allowed;
}

bool TerminalPlatform::FrameMayGo() const { return output_.Idle() && !AwaitingAnswers(); }

void TerminalPlatform::StopAwaitingAnswers() {
    traits_.acknowledges = false;
    unanswered_ = 0;
}

bool TerminalPlatform::CollectAnswers(std::uint64_t stallUs) {
    if (!started_) return true;
    std::uint64_t lastProgress = Now();
    int owed = unanswered_;
    while ((unanswered_ > 0 && traits_.acknowledges) || probePending_) {
        const std::uint64_t giveUpAt = lastProgress + stallUs;
        if (Now() >= giveUpAt) break;
        Pump(giveUpAt);
        if (unanswered_ != owed) {
            owed = unanswered_;
            lastProgress = Now();
        }
    }
    return !traits_.acknowledges || unanswered_ == 0;
}

void TerminalPlatform::QueryWindowSize() {
    struct winsize ws {};
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
    }
    const bool small = columns_ < Frame::kColumns || rows_ < Frame::kRows;
    // Only terminals that grow their window for it are asked; the others get the notice.
    if (small && !tooSmall_ && traits_.growsWindow) output_.Queue() += kGrowRequest;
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
    if (started_ && output_.Idle() && Now() >= lastFrameAt_ + pc::kFrameIntervalUs) RenderIfDue(true);
}

void TerminalPlatform::Pump(std::uint64_t deadline) {
    HandleSignals();
    keys_.MoveTo(*machine_);

    std::uint64_t wakeAt = deadline;
    auto earliest = [&wakeAt](std::uint64_t t) {
        if (t != 0 && (wakeAt == 0 || t < wakeAt)) wakeAt = t;
    };
    earliest(decoder_.Deadline());
    if ((repaint_ || source_->Changed()) && FrameMayGo()) earliest(lastFrameAt_ + pc::kFrameIntervalUs);
    if (probePending_) earliest(probeDeadline_);
    if (AwaitingAnswers()) earliest(answerWaitSince_ + kAnswerTimeoutUs);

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
    if (probePending_ && Now() >= probeDeadline_) EndProbe();
    if (Now() >= stringsExpectedUntil_) decoder_.ExpectControlStrings(false);
    if (AwaitingAnswers() && Now() >= answerWaitSince_ + kAnswerTimeoutUs) StopAwaitingAnswers();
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
    // The stop stays pending until it is let through below: while the answers owed are
    // collected, the loop that collects them sees it again and must not stop anew (each
    // stop inside the last, it ran out of stack).
    if (stopping_) return;
    stopping_ = true;
    // Give the terminal back while stopped, take it again, repainted, on resume.
    const bool stuck = !output_.Drain(100'000) || !CollectAnswers(100'000);
    GiveTerminalBack(stuck, 100'000);
    // Answers still owed now come, if at all, to the shell's cooked terminal, which echoes
    // them and keeps them from us: waiting for them after the resume held the repaint back
    // until the answers were given up on.
    unanswered_ = 0;
    session_.StopUntilContinued();
    stopping_ = false;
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
    probe_.column = column;
    probeDeadline_ = std::min(probeDeadline_, Now() + kProbeRestUs);
}

void TerminalPlatform::OnDeviceAttributes() {
    // The terminal answers in turn: after this, none of the probe's answers is still to come.
    decoder_.ExpectControlStrings(false);
    if (probePending_) {
        probe_.acknowledged = true;
        EndProbe();
        return;
    }
    if (unanswered_ == 0) return;
    --unanswered_;
    const std::uint64_t now = Now();
    const Sent answered = sent_[0];
    sent_[0] = sent_[1];
    if (answered.bytes >= kMeasuringFrameBytes && now > answered.at)
        callerBytesPerSecond_ = answered.bytes * 1'000'000 / (now - answered.at);
    answerWaitSince_ = now;
}

void TerminalPlatform::OnSecondaryAttributes(int type, int version) {
    if (!probePending_) return;
    probe_.secondaryType = type;
    probe_.secondaryVersion = version;
}

void TerminalPlatform::OnControlString(char introducer, std::string_view body) {
    if (!probePending_) return;
    if (introducer == 'P' && body.substr(0, 2) == ">|") probe_.version = std::string(body.substr(2));
    if (introducer == ']' && body.substr(0, 4) == "4;1;") probe_.palette = true;
}

void TerminalPlatform::RenderIfDue(bool now) {
    if (!started_) return;
    if (!output_.Idle()) {
        // The terminal has not taken the last frame yet; a newer one waits for it.
        Flush();
        if (!output_.Idle()) return;
    }
    if (AwaitingAnswers()) return;
    if (!repaint_ && !takeOver_ && !source_->Changed()) return;
    const std::uint64_t t = Now();
    if (!now && t < lastFrameAt_ + pc::kFrameIntervalUs) return;
    std::string& out = output_.Queue();
    const std::size_t before = out.size();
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
    if (traits_.acknowledges && out.size() != before) {
        lastFrameBytes_ = out.size() - before;
        out += kAnswerRequest;
        sent_[static_cast<std::size_t>(std::min(unanswered_, kMaxUnanswered - 1))] = {t, lastFrameBytes_};
        if (unanswered_++ == 0) answerWaitSince_ = t;
    }
    lastFrameAt_ = t;
    Flush();
}

void TerminalPlatform::Flush() {
    const bool flowing = output_.Flush();
    KeepCrashRestore();
    if (flowing || ending_) return;
    EndAsTerminalGone();
}

void TerminalPlatform::Bell() {
    output_.Queue() += '\a';  // behind any frame still on its way
    Flush();
}

void TerminalPlatform::GiveTerminalBack(bool stuck, std::uint64_t drainUs) {
    if (!started_) return;
    // A terminal that has stopped reading still has the stale frame queued: the restore
    // must not wait behind it, and ends the sequence the cut may have left open.
    if (stuck) output_.Discard();
    // The notice leaves the cursor at its end: the shell's next line is a line of its own.
    if (tooSmall_ && !stuck) output_.Queue() += "\r\n";
    output_.Queue() += stuck ? restoreAfterCut_ : restore_;
    output_.Drain(drainUs);
    session_.Release();
}

bool TerminalPlatform::EndRequested() { return os::EndSignalCaught() != 0 || ending_; }

void TerminalPlatform::Exit(int code) {
    // A run told to end ends as told, even when a call the signal cut short sent the program
    // down its own way out.
    if (const int signal = os::EndSignalCaught(); signal != 0) EndBySignal(signal);
    // The last picture goes out whole before the terminal is handed back, unless the
    // terminal has stopped taking bytes: then what is queued is dropped for the restore.
    // Where the terminal answers, the frames before the last are answered first, and the
    // last one too: an answer that came after the terminal was given back would be typed
    // into the shell. A terminal that owes answers it does not send has stopped reading,
    // and what it has not read yet is dropped for the restore.
    bool stuck = !output_.Drain(kFinalDrainUs) || !CollectAnswers(kFinalAnswersUs);
    if (!stuck) {
        RenderIfDue(true);
        stuck = !output_.Drain(kFinalDrainUs) || !CollectAnswers(kFinalAnswersUs);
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
    const bool stuck = hangUp || !output_.Drain(kShortDrainUs) || !CollectAnswers(kShortDrainUs);
    GiveTerminalBack(stuck, hangUp ? 0 : kShortDrainUs);
    started_ = false;
    os::EndAs(signal);
}

}  // namespace presenters::terminal
