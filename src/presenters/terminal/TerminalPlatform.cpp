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
#include "os/WaitLoop.h"
#include "pc/Blink.h"
#include "os/HostSignals.h"

namespace presenters::terminal {

namespace {

// The primary device attributes: asked after each frame, answered once the terminal has
// processed every byte before it, and never taken for a key.
constexpr char kAnswerRequest[] = "\x1b[c";
// A terminal that answers at all answers a nearby probe within a few milliseconds: the first
// frame waits that long for the answers, so that it is painted once, as the terminal is.
constexpr std::uint64_t kFirstPaintWaitUs = 50'000;
// A terminal that has not answered the cursor report by then is taken as the guess says,
// so the first right screen is not held back by the probe's whole wait; answers that come
// later in that wait are still used, and the screen painted again under them. A modem's
// round trip is 100 to 200 ms; a caller further away than that is painted twice.
constexpr std::uint64_t kGuessStandsUs = 300'000;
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
    // painted again if the answers disagree. What the terminal sends is held until its
    // character set is known. Its answers are recognised whenever they come, the probe's
    // and the frames' and any late one, and never taken for keys; the probe's cursor report
    // comes from a row of its own, so a modified F3 (a report from row 1) stays a key.
    probeOpenedAt_ = Now();
    const std::string opening = probe_.Open(ProbeAsksPalette(environment_), probeOpenedAt_);
    probeBytes_ = opening.size();
    output_.Queue() += opening;
    holding_ = true;
    // Every byte from 0x80 up a key of its own: the most keys the held bytes can make.
    scoutDecoder_.SetCp437(true);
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
    writer_.SetOptions({.repeats = traits_.repeats});
    if (looksChange) {
        writer_.SetTraits(traits_);
        repaint_ = true;
    }
}

void TerminalPlatform::EndProbe() {
    probeEnded_ = true;
    SetTraits(TraitsOf(environment_, probe_.result()));
    pacer_.Acknowledged(traits_.acknowledges, probe_.result().roundTripUs, probeBytes_);
    takeOver_ = true;
    // Asked only now that it is known whether this terminal grows its window for it.
    if (tooSmall_ && traits_.growsWindow) output_.Queue() += kGrowRequest;
}

void TerminalPlatform::ProbeStepped() {
    if (!probeEnded_ && !guessTaken_ && probe_.result().column == 0 && Now() >= probeOpenedAt_ + kGuessStandsUs) {
        guessTaken_ = true;
        ProbeResult asIfOver = probe_.result();
        asIfOver.over = true;
        SetTraits(TraitsOf(environment_, asIfOver));
        // Silent so far: its frames go by the budget until answers, if any, come.
        pacer_.Acknowledged(false, 0, 0);
    }
    if (probe_.trialDue()) {
        if (PaletteTrialWorthwhile(environment_, probe_.result())) {
            output_.Queue() += probe_.TrialBytes(Now(), framedBytes_);
            Flush();
        } else {
            probe_.Finish();
        }
    }
    if (probe_.over() && !probeEnded_) EndProbe();
}

void TerminalPlatform::ReleaseHeldInput() {
    if (!holding_ || !probe_.charsetKnown()) return;
    holding_ = false;
    const bool cp437 = TraitsOf(environment_, probe_.result()).charset == Charset::Cp437;
    decoder_.SetCp437(cp437);
    // The held reads decoded as they came, each at its own time, so a lone Esc among them
    // is still a lone Esc. Their answers were the scout's.
    replaying_ = true;
    for (const HeldRead& read : held_) {
        decoder_.Tick(read.at, *this);
        decoder_.Feed(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size(), read.at, *this);
    }
    replaying_ = false;
    held_.clear();
    held_.shrink_to_fit();
    scout_.keys = 0;
}

void TerminalPlatform::KeepCrashRestore() {
    // A frame half sent leaves the terminal inside a sequence the crash restore must end.
    const bool cut = !output_.Idle();
    if (cut == crashRestoreCut_) return;
    crashRestoreCut_ = cut;
    session_.SetRestoreBytes(cut ? restoreAfterCut_ : restore_);
}

bool TerminalPlatform::FirstPaintWaits() {
    return !probeEnded_ && !guessTaken_ && framedBytes_ == 0 && Now() < probeOpenedAt_ + kFirstPaintWaitUs;
}

bool TerminalPlatform::FrameMayGo() const { return output_.Idle() && !pacer_.Awaiting(); }

bool TerminalPlatform::CollectAnswers(std::uint64_t stallUs) {
    if (!started_) return true;
    std::uint64_t lastProgress = Now();
    int owed = pacer_.unanswered();
    while ((pacer_.unanswered() > 0 && pacer_.acknowledges()) || !probe_.over()) {
        const std::uint64_t giveUpAt = lastProgress + stallUs;
        if (Now() >= giveUpAt) break;
        Pump(giveUpAt);
        if (pacer_.unanswered() != owed) {
            owed = pacer_.unanswered();
            lastProgress = Now();
        }
    }
    return !pacer_.acknowledges() || pacer_.unanswered() == 0;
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

auto TerminalPlatform::WaitSteps() {
    return os::MakeWaitSteps(
        /*now*/ [this] { return Now(); },
        /*show*/ [this](bool now) { RenderIfDue(now); },
        /*keysReady*/ [this] { return KeysReady(); },
        /*pump*/ [this](std::uint64_t deadline) { Pump(deadline); });
}

void TerminalPlatform::SleepUntil(std::uint64_t deadline) { os::SleepUntil(WaitSteps(), deadline); }

void TerminalPlatform::WaitForKey() { os::WaitForKey(WaitSteps()); }

bool TerminalPlatform::KeysReady() {
    // Keys decoded earlier than the 15-key buffer could take them come first. While the
    // notice hides the screen, the keys typed wait: nothing is answered unseen.
    if (!tooSmall_) keys_.MoveTo(*machine_);
    return machine_->keyboard.Available() || machine_->BreakPressed();
}

void TerminalPlatform::DisplayTouched() {
    // Only after a quiet spell: a run of writes close together waits for the next frame.
    if (started_ && output_.Idle() && pacer_.IntervalPassed(Now())) RenderIfDue(true);
}

void TerminalPlatform::Pump(std::uint64_t deadline) {
    HandleSignals();
    KeysReady();

    std::uint64_t wakeAt = deadline;
    auto earliest = [&wakeAt](std::uint64_t t) {
        if (t != 0 && (wakeAt == 0 || t < wakeAt)) wakeAt = t;
    };
    earliest(decoder_.Deadline());
    if (holding_) earliest(scoutDecoder_.Deadline());
    if ((repaint_ || source_->Changed()) && FrameMayGo()) earliest(pacer_.nextFrameAt());
    if (frameHeld_ && FrameMayGo()) earliest(std::max(pacer_.nextFrameAt(), pacer_.HeldFrameAt(heldBytes_, changedAt_, heldSince_)));
    earliest(probe_.Deadline());
    if (!probeEnded_ && !guessTaken_) earliest(probeOpenedAt_ + kGuessStandsUs);
    if (FirstPaintWaits()) earliest(probeOpenedAt_ + kFirstPaintWaitUs);
    earliest(pacer_.Deadline());

    // While the notice shows, what is typed is read, and a key past the queue's room rung
    // for, rather than left unread with nothing said.
    const bool roomForKeys = tooSmall_ || keys_.room() - scout_.keys > kReadChunk / 4;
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
    const std::uint64_t now = Now();
    decoder_.Tick(now, *this);
    if (holding_) scoutDecoder_.Tick(now, scout_);
    probe_.Tick(now);
    ProbeStepped();
    ReleaseHeldInput();
    pacer_.Tick(now);
    HandleSignals();
    KeysReady();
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
    pacer_.Forget();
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
    // Esc held back from the last read one more), so nothing typed is ever dropped. While
    // the notice shows, keys past the room are refused with a bell each instead.
    const int room = tooSmall_ ? kReadChunk : keys_.room() - 1 - scout_.keys;
    if (room <= 0) return;  // a read of nothing would look like the end of input
    const ssize_t n = ::read(in_, buffer, std::min(sizeof buffer, static_cast<std::size_t>(room)));
    if (n > 0) {
        const auto count = static_cast<std::size_t>(n);
        if (holding_) {
            held_.push_back({Now(), std::string(reinterpret_cast<const char*>(buffer), count)});
            scoutDecoder_.Feed(buffer, count, Now(), scout_);
            ProbeStepped();
            ReleaseHeldInput();
        } else {
            decoder_.Feed(buffer, count, Now(), *this);
        }
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // End of input or an error on it: the terminal is gone, as on a hang-up.
    EndAsTerminalGone();
}

void TerminalPlatform::OnKey(std::uint16_t word) {
    if (!tooSmall_) {
        keys_.Type(word, *machine_);
        return;
    }
    if (static_cast<int>(unseenKeys_.size()) < keys_.room()) unseenKeys_.push_back(word);
    else Bell();
}

void TerminalPlatform::OnBreak() {
    // Break is acted on as it is typed; the same byte read again from the held input is not
    // a second one.
    if (replaying_) return;
    unseenKeys_.clear();
    keys_.Break(*machine_);
}

void TerminalPlatform::OnCursorReport(int row, int column) {
    if (!replaying_) TakeCursorReport(row, column);
}
void TerminalPlatform::OnDeviceAttributes() {
    if (!replaying_) TakeDeviceAttributes();
}
void TerminalPlatform::OnSecondaryAttributes(int type, int version) {
    if (!replaying_) TakeSecondaryAttributes(type, version);
}
void TerminalPlatform::OnControlString(char introducer, std::string_view body) {
    if (!replaying_) TakeControlString(introducer, body);
}

void TerminalPlatform::OnIdentity(std::string_view name, int revision) {
    if (!replaying_) probe_.Identity(name, revision);
}

void TerminalPlatform::Scout::OnIdentity(std::string_view name, int revision) {
    platform_.probe_.Identity(name, revision);
}
void TerminalPlatform::Scout::OnBreak() { platform_.OnBreak(); }
void TerminalPlatform::Scout::OnCursorReport(int row, int column) { platform_.TakeCursorReport(row, column); }
void TerminalPlatform::Scout::OnDeviceAttributes() { platform_.TakeDeviceAttributes(); }
void TerminalPlatform::Scout::OnSecondaryAttributes(int type, int version) {
    platform_.TakeSecondaryAttributes(type, version);
}
void TerminalPlatform::Scout::OnControlString(char introducer, std::string_view body) {
    platform_.TakeControlString(introducer, body);
}

void TerminalPlatform::TakeCursorReport(int row, int column) { probe_.CursorReport(row, column, Now()); }

void TerminalPlatform::TakeDeviceAttributes() {
    // The terminal answers in turn: the probe's last answer, or a frame's.
    if (!probe_.over()) {
        probe_.DeviceAttributes(Now());
        ProbeStepped();
        return;
    }
    pacer_.Answered(Now());
}

void TerminalPlatform::TakeSecondaryAttributes(int type, int version) { probe_.SecondaryAttributes(type, version); }

void TerminalPlatform::TakeControlString(char introducer, std::string_view body) {
    probe_.ControlString(introducer, body);
}

void TerminalPlatform::RenderIfDue(bool now, bool last) {
    if (!started_) return;
    if (!output_.Idle()) {
        // The terminal has not taken the last frame yet; a newer one waits for it.
        Flush();
        if (!output_.Idle()) return;
    }
    if (pacer_.Awaiting() || FirstPaintWaits()) return;
    const bool changed = source_->Changed();
    if (!repaint_ && !takeOver_ && !changed && !frameHeld_) return;
    const std::uint64_t t = Now();
    if (!now && !pacer_.IntervalPassed(t)) return;
    if (changed) {
        source_->Take(frame_);
        changedAt_ = t;
    }
    // A caller that shows nothing of its line is sent the frames between within a budget:
    // the frame is made, and taken back where it would overspend.
    const bool budgeted = pacer_.budgeted() && !tooSmall_ && !last;
    if (budgeted) writerBefore_ = writer_;
    const bool wasRepaint = repaint_, wasTakeOver = takeOver_;
    std::string& out = frameBytes_;
    out.clear();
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
    const std::size_t bytes = out.size();
    if (budgeted && bytes != 0 && !pacer_.MaySend(t, bytes, changedAt_, frameHeld_ ? heldSince_ : t)) {
        writer_ = writerBefore_;
        repaint_ = wasRepaint;
        takeOver_ = wasTakeOver;
        if (!frameHeld_) heldSince_ = t;
        frameHeld_ = true;
        heldBytes_ = bytes;
        return;
    }
    frameHeld_ = false;
    output_.Queue() += out;
    const bool request = pacer_.acknowledges() && bytes != 0;
    if (request) output_.Queue() += kAnswerRequest;
    pacer_.Sent(t, bytes, request);
    framedBytes_ += bytes;
    Flush();
    if (!tooSmall_ && !unseenKeys_.empty()) {
        // The screen is seen again: what was typed under the notice goes to the PC now.
        for (const std::uint16_t word : unseenKeys_) keys_.Type(word, *machine_);
        unseenKeys_.clear();
    }
}

void TerminalPlatform::Flush() {
    const bool hadBytes = !output_.Idle();
    const bool flowing = output_.Flush();
    if (hadBytes) pacer_.Progress(Now());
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
        RenderIfDue(true, true);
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
