#include "pc/terminal/TerminalPlatform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc::terminal {

namespace {

// Signals arrive here and are acted on by the event loop; the handlers only record them and
// wake the loop through a pipe.
volatile sig_atomic_t breakSignals = 0;
volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t windowChanged = 0;
int wakePipe[2] = {-1, -1};

// What a crash handler needs to put the terminal back without the event loop.
int crashOutFd = -1;
int crashInFd = -1;
struct termios crashTermios;
volatile sig_atomic_t crashHaveTermios = 0;

// Attributes reset, cursor shown, autowrap on, synchronized output ended; on the Linux
// console its palette reset too, when the fades have been reprogramming it.
constexpr char kRestore[] = "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h";
constexpr char kRestoreLinuxPalette[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b]R";
const char* restoreBytes = kRestore;
std::size_t restoreLength = sizeof kRestore - 1;

constexpr std::uint64_t kFrameIntervalUs = 1'000'000 / 70;  // the VGA text refresh
constexpr std::uint64_t kProbeTimeoutUs = 2'000'000;
// At the end, how long a terminal may take no bytes at all before the last picture is
// given up on.
constexpr std::uint64_t kFinalDrainUs = 1'000'000;

void Wake() {
    if (wakePipe[1] >= 0) {
        const char b = 0;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &b, 1);
    }
}

void OnInterrupt(int) { breakSignals = breakSignals + 1; Wake(); }
void OnEnd(int signal) { endSignal = signal; Wake(); }
void OnStop(int) { stopRequested = 1; Wake(); }
void OnWindowChange(int) { windowChanged = 1; Wake(); }

void OnCrash(int signal) {
    if (crashOutFd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(crashOutFd, restoreBytes, restoreLength);
    }
    if (crashHaveTermios) ::tcsetattr(crashInFd, TCSANOW, &crashTermios);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Handle(int signal, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal must cut a blocking call short
    ::sigaction(signal, &sa, nullptr);
}

std::uint8_t Scale6To8(std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

bool Contains(const char* haystack, const char* needle) {
    return haystack && std::strstr(haystack, needle) != nullptr;
}

// What the environment says about the terminal before it has answered anything.
TerminalTraits GuessTraits() {
    TerminalTraits t;
    const char* term = std::getenv("TERM");
    const char* colorterm = std::getenv("COLORTERM");
    const bool truecolour = Contains(colorterm, "truecolor") || Contains(colorterm, "24bit");
    if (!truecolour) {
        if (Contains(term, "256color")) t.colours = ColourMode::Colour256;
        else if (term && std::strcmp(term, "linux") == 0) t.colours = ColourMode::LinuxPalette;
        else if (term && (std::strncmp(term, "screen", 6) == 0 ||
                          std::strcmp(term, "ansi") == 0 || std::strncmp(term, "vt", 2) == 0 ||
                          std::strcmp(term, "cons25") == 0 || Contains(term, "16color")))
            t.colours = ColourMode::Colour16;
    }
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale) locale = std::getenv("LC_CTYPE");
    if (!locale || !*locale) locale = std::getenv("LANG");
    const bool utf8 = Contains(locale, "UTF-8") || Contains(locale, "utf8") || Contains(locale, "UTF8") ||
                      Contains(locale, "utf-8");
    t.charset = utf8 ? Charset::Utf8 : Charset::Cp437;
    if (term && std::strcmp(term, "linux") == 0) t.charset = Charset::Utf8;
    t.synchronizedOutput = t.charset == Charset::Utf8 && !(term && std::strcmp(term, "linux") == 0);
    return t;
}

}  // namespace

TerminalPlatform::TerminalPlatform(int inFd, int outFd)
    : in_(inFd), out_(outFd), writer_(GuessTraits()) {
    output_.reserve(256 * 1024);
}

TerminalPlatform::~TerminalPlatform() = default;

std::uint64_t TerminalPlatform::Now() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

void TerminalPlatform::Start() {
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    inIsTty_ = ::isatty(in_) == 1;
    if (inIsTty_ && ::tcgetattr(in_, &savedTermios_) == 0) {
        haveSavedTermios_ = true;
        crashTermios = savedTermios_;
        crashHaveTermios = 1;
    }
    crashOutFd = out_;
    crashInFd = in_;
    if (writer_.traits().colours == ColourMode::LinuxPalette) {
        restoreBytes = kRestoreLinuxPalette;
        restoreLength = sizeof kRestoreLinuxPalette - 1;
    }
    savedInFlags_ = ::fcntl(in_, F_GETFL);
    savedOutFlags_ = ::fcntl(out_, F_GETFL);

    Handle(SIGINT, OnInterrupt);
    Handle(SIGHUP, OnEnd);
    Handle(SIGTERM, OnEnd);
    Handle(SIGQUIT, OnEnd);
    Handle(SIGTSTP, OnStop);
    Handle(SIGTTIN, OnStop);
    Handle(SIGTTOU, OnStop);
    Handle(SIGWINCH, OnWindowChange);
    ::signal(SIGPIPE, SIG_IGN);  // a vanished reader shows as EPIPE from write
    ::signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows as a short write: a full disk to DOS
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Handle(s, OnCrash);

    EnterRawMode();
    QueryWindowSize();
    started_ = true;

    // The character-set probe: a glyph whose UTF-8 form is three bytes, then a request for
    // the cursor's position. A UTF-8 terminal moves one column, a CP437 one three. Row 3
    // keeps the answer apart from any key's sequence. Nothing waits for the answer: the
    // screen goes out under the guess and is painted again if the answer disagrees.
    output_ += "\x1b[3;1H\xE2\x94\x80\x1b[6n";
    probePending_ = true;
    probeSentAt_ = Now();
    decoder_.ExpectCursorReport(true);
    decoder_.SetCp437(writer_.traits().charset == Charset::Cp437);
    WriteSome();
}

void TerminalPlatform::EnterRawMode() {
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
    forceRepaint_ = true;
    writer_.Invalidate();
}

void TerminalPlatform::PutTerminalBack() {
    if (!started_) return;
    output_.append(restoreBytes, restoreLength);
    WriteSome();
    // At once, not after the output drains: a stuck link must not hold the way out. The
    // bytes still queued were processed when they were written, so they come out as sent.
    if (haveSavedTermios_) ::tcsetattr(in_, TCSANOW, &savedTermios_);
    if (savedInFlags_ >= 0) ::fcntl(in_, F_SETFL, savedInFlags_);
    if (savedOutFlags_ >= 0) ::fcntl(out_, F_SETFL, savedOutFlags_);
}

void TerminalPlatform::QueryWindowSize() {
    struct winsize ws {};
    if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
    }
    const bool small = columns_ < Frame::kColumns || rows_ < Frame::kRows;
    if (small && !tooSmall_) output_ += "\x1b[8;25;80t";  // ask the window to grow
    tooSmall_ = small;
    forceRepaint_ = true;
    writer_.Invalidate();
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
        MoveKeysToBios();
        if (machine_->keyboard.Available() || machine_->BreakPressed()) break;
        Pump(0);
        RenderIfDue(true);
    }
}

void TerminalPlatform::DisplayTouched() {
    // Only after a quiet spell: a run of writes close together waits for the next frame.
    if (started_ && outputSent_ == output_.size() && Now() >= lastFrameAt_ + kFrameIntervalUs) RenderIfDue(true);
}

void TerminalPlatform::Pump(std::uint64_t deadline) {
    HandleSignals();
    MoveKeysToBios();

    std::uint64_t wakeAt = deadline;
    auto earliest = [&wakeAt](std::uint64_t t) {
        if (t != 0 && (wakeAt == 0 || t < wakeAt)) wakeAt = t;
    };
    earliest(decoder_.Deadline());
    if (DisplayChanged() && outputSent_ == output_.size()) earliest(lastFrameAt_ + kFrameIntervalUs);

    struct pollfd fds[3];
    int n = 0;
    const bool roomForKeys = keyCount_ < kKeyQueue - 64;
    fds[n++] = {roomForKeys ? in_ : -1, POLLIN, 0};
    fds[n++] = {outputSent_ < output_.size() ? out_ : -1, POLLOUT, 0};
    fds[n++] = {wakePipe[0], POLLIN, 0};

    struct timespec timeout;
    struct timespec* timeoutPtr = nullptr;
    if (wakeAt != 0) {
        const std::uint64_t now = Now();
        const std::uint64_t us = wakeAt > now ? wakeAt - now : 0;
        timeout.tv_sec = static_cast<time_t>(us / 1'000'000);
        timeout.tv_nsec = static_cast<long>(us % 1'000'000) * 1000;
        timeoutPtr = &timeout;
    }
    const int ready = ::ppoll(fds, static_cast<nfds_t>(n), timeoutPtr, nullptr);
    if (ready < 0) {
        HandleSignals();
        return;
    }
    if (fds[2].revents & POLLIN) {
        char drain[64];
        while (::read(wakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
    if (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) WriteSome();
    decoder_.Tick(Now(), *this);
    if (probePending_ && Now() - probeSentAt_ > kProbeTimeoutUs) {
        probePending_ = false;
        decoder_.ExpectCursorReport(false);
    }
    HandleSignals();
    MoveKeysToBios();
}

void TerminalPlatform::HandleSignals() {
    if (endSignal != 0) EndBySignal(endSignal);
    while (breakSignals > 0) {
        breakSignals = breakSignals - 1;
        OnBreak();
    }
    if (windowChanged) {
        windowChanged = 0;
        QueryWindowSize();
    }
    if (stopRequested) {
        stopRequested = 0;
        // Give the terminal back while stopped, take it again, repainted, on resume.
        DrainOutput(100'000);
        PutTerminalBack();
        ::signal(SIGTSTP, SIG_DFL);
        ::raise(SIGTSTP);
        Handle(SIGTSTP, OnStop);
        EnterRawMode();
        QueryWindowSize();
    }
}

void TerminalPlatform::ReadInput() {
    std::uint8_t buffer[256];
    // No more bytes than the key queue has room for: a byte makes at most one key (and an
    // Esc held back from the last read one more), so nothing typed is ever dropped; the
    // rest waits in the terminal's own input queue.
    const std::size_t room = static_cast<std::size_t>(kKeyQueue - keyCount_ - 1);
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

void TerminalPlatform::OnKey(std::uint16_t word) {
    if (keyCount_ == kKeyQueue) return;
    keys_[(keyHead_ + keyCount_) % kKeyQueue] = word;
    ++keyCount_;
}

void TerminalPlatform::MoveKeysToBios() {
    while (keyCount_ > 0 && !machine_->keyboard.Full()) {
        machine_->keyboard.Push(keys_[keyHead_]);
        keyHead_ = (keyHead_ + 1) % kKeyQueue;
        --keyCount_;
    }
}

void TerminalPlatform::OnBreak() {
    // Ctrl+Break empties the keys typed before it.
    keyCount_ = 0;
    machine_->PressBreak();
}

void TerminalPlatform::OnCursorReport(int row, int column) {
    if (!probePending_ || row != 3) return;
    probePending_ = false;
    decoder_.ExpectCursorReport(false);
    TerminalTraits traits = writer_.traits();
    Charset answer = traits.charset;
    if (column == 2) answer = Charset::Utf8;
    else if (column == 4) answer = Charset::Cp437;
    if (answer == traits.charset) return;
    traits.charset = answer;
    if (answer == Charset::Cp437) {
        // A CP437 caller is a bulletin-board client: 16 colours unless it said otherwise,
        // and no private modes it may not know.
        const char* colorterm = std::getenv("COLORTERM");
        if (!Contains(colorterm, "truecolor") && !Contains(colorterm, "24bit")) traits.colours = ColourMode::Colour16;
        traits.synchronizedOutput = false;
    }
    writer_.SetTraits(traits);
    decoder_.SetCp437(answer == Charset::Cp437);
    forceRepaint_ = true;
}

bool TerminalPlatform::DisplayChanged() const {
    return forceRepaint_ || machine_->text.Generation() != textSeen_ || machine_->dac.Generation() != dacSeen_ ||
           machine_->video.Generation() != videoSeen_;
}

void TerminalPlatform::BuildFrame(Frame& frame) const {
    const TextBuffer& text = machine_->text;
    const VgaDac& dac = machine_->dac;
    Rgb colours[16];
    for (int i = 0; i < 16; ++i) {
        const DacColour& c = dac.TextColour(i);
        colours[i] = {Scale6To8(c.red), Scale6To8(c.green), Scale6To8(c.blue)};
    }
    for (int r = 0; r < Frame::kRows; ++r) {
        for (int c = 0; c < Frame::kColumns; ++c) {
            const std::uint8_t attribute = text.Attribute(c, r);
            FrameCell& cell = frame.cells[static_cast<std::size_t>(r * Frame::kColumns + c)];
            cell.ch = text.Char(c, r);
            cell.fg = colours[attribute & 15];
            cell.bg = colours[(attribute >> 4) & 7];
            cell.fgColour = attribute & 15;
            cell.bgColour = (attribute >> 4) & 7;
            cell.blink = (attribute & 0x80) != 0;
        }
    }
    for (int i = 0; i < 16; ++i) frame.palette[static_cast<std::size_t>(i)] = colours[i];
    frame.cursorColumn = machine_->video.CursorColumn();
    frame.cursorRow = machine_->video.CursorRow();
    frame.cursorVisible = machine_->video.CursorVisible();
}

void TerminalPlatform::RenderIfDue(bool now) {
    if (!started_) return;
    if (outputSent_ < output_.size()) {
        // The terminal has not taken the last frame yet; a newer one waits for it.
        WriteSome();
        if (outputSent_ < output_.size()) return;
    }
    if (!DisplayChanged()) return;
    const std::uint64_t t = Now();
    if (!now && t < lastFrameAt_ + kFrameIntervalUs) return;
    textSeen_ = machine_->text.Generation();
    dacSeen_ = machine_->dac.Generation();
    videoSeen_ = machine_->video.Generation();
    output_.clear();
    outputSent_ = 0;
    const bool repaint = forceRepaint_;
    if (forceRepaint_) {
        forceRepaint_ = false;
        writer_.Invalidate();
        output_ += "\x1b[0m\x1b[H\x1b[2J";
    }
    if (tooSmall_) {
        // The notice stands still while the run goes on underneath: it is written again
        // only when the size changes.
        if (repaint) {
            char notice[160];
            std::snprintf(notice, sizeof notice, "zyphgen needs a terminal of 80 x 25; this one is %d x %d.",
                          columns_, rows_);
            output_ += notice;
        }
        writer_.Invalidate();
    } else {
        BuildFrame(frame_);
        writer_.Render(frame_, output_);
    }
    lastFrameAt_ = t;
    WriteSome();
}

void TerminalPlatform::WriteSome() {
    while (outputSent_ < output_.size()) {
        const ssize_t n = ::write(out_, output_.data() + outputSent_, output_.size() - outputSent_);
        if (n > 0) {
            outputSent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // EPIPE, EIO: nobody is reading any more.
        output_.clear();
        outputSent_ = 0;
        if (!ending_) EndAsTerminalGone();
        return;
    }
    output_.clear();
    outputSent_ = 0;
}

void TerminalPlatform::DrainOutput(std::uint64_t stallUs) {
    // As long as the terminal keeps taking bytes, however slowly (a caller on a modem);
    // given up once it has taken none for `stallUs` (a link that is stuck).
    std::uint64_t lastProgress = Now();
    while (outputSent_ < output_.size() && Now() < lastProgress + stallUs) {
        struct pollfd p = {out_, POLLOUT, 0};
        ::poll(&p, 1, 10);
        const std::size_t before = outputSent_;
        WriteSome();
        if (outputSent_ != before) lastProgress = Now();
    }
}

void TerminalPlatform::SpeakerChanged(unsigned hz) {
    if (speakerSound_ && speakerSound_->PlayTone(hz)) return;
    if (hz != 0) Bell();
}

void TerminalPlatform::Bell() {
    output_ += '\a';
    WriteSome();
}

bool TerminalPlatform::EndRequested() { return endSignal != 0 || ending_; }

void TerminalPlatform::Exit(int code) {
    // A run told to end ends as told, even when a call the signal cut short sent the program
    // down its own way out.
    if (endSignal != 0) EndBySignal(endSignal);
    // The last picture goes out whole before the terminal is handed back, unless the
    // terminal has stopped taking bytes: then only the restoring sequence is tried.
    DrainOutput(kFinalDrainUs);
    const bool stuck = outputSent_ < output_.size();
    if (!stuck) {
        RenderIfDue(true);
        DrainOutput(kFinalDrainUs);
    }
    ending_ = true;
    PutTerminalBack();
    DrainOutput(stuck ? 0 : kFinalDrainUs);
    std::exit(code);
}

void TerminalPlatform::EndAsTerminalGone() {
    // Said where someone may still read it: on standard error, when that is not the
    // terminal that went away (run with no terminal at all, say, or from a script).
    struct stat err, term;
    if (::fstat(2, &err) == 0 && ::fstat(out_, &term) == 0 && (err.st_dev != term.st_dev || err.st_ino != term.st_ino)) {
        static constexpr char kNote[] = "zyphgen: the terminal has gone (end of input); the run ends here\n";
        [[maybe_unused]] ssize_t n = ::write(2, kNote, sizeof kNote - 1);
    }
    EndBySignal(SIGHUP);
}

void TerminalPlatform::EndBySignal(int signal) {
    if (ending_) return;
    ending_ = true;
    // The program's answers first: its runtime writes out what it still holds.
    if (machine_) machine_->EndForHost();
    if (machine_ && machine_->moduleKit) machine_->moduleKit->StopPlayer();
    // After a hang-up there may be no one to write to; put back what can be, briefly.
    DrainOutput(signal == SIGHUP ? 0 : 200'000);
    output_.clear();
    outputSent_ = 0;
    PutTerminalBack();
    DrainOutput(signal == SIGHUP ? 0 : 200'000);
    started_ = false;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace pc::terminal
