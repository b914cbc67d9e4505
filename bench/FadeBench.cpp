// How the shell's fades cost the program on a real terminal: each fade runs through the
// terminal backend into a pseudo-terminal whose far end is read at full speed, at 1 Mbit/s
// and at 56 kbit/s (a line whose credit for idle time is capped at 10 ms, so it never
// bursts), and the benchmark prints the fade's duration in the program over the sum of its
// 64 waits, the bytes the caller read for it, and how long after its end the caller had the
// last of them. The far end answers as an xterm does, once with its palette query answered
// (the fades go as palette steps) and once without (truecolour repaints). What the caller
// sees from a key on is bench/caller_bench.py's.
//   bench/fade_bench
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "program/console/Console.h"
#include "program/console/Runtime.h"
#include "pc/Machine.h"
#include "host/native/HostPc.h"
#include "presenters/terminal/TerminalPlatform.h"
#include "program/screens/Fades.h"
#include "program/screens/Screens.h"

namespace {

using Clock = std::chrono::steady_clock;

// The far end of the terminal: reads what arrives, no faster than `bitsPerSecond`, and
// answers the start-up probe and each frame's request for its attributes as xterm would.
class Reader {
public:
    Reader(int master, long bitsPerSecond, bool palette) : master_(master), rate_(bitsPerSecond), palette_(palette) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Reader() {
        stop_ = true;
        thread_.join();
    }
    long bytes() const { return bytes_; }
    Clock::time_point lastArrival() const { return Clock::time_point(Clock::duration(last_.load())); }

private:
    // Answers each `request` in what just came; one that began in the tail of the last read
    // and ends in this one counts, one wholly in that tail was answered then.
    void Answer(std::string_view request, std::string_view answer) {
        for (std::size_t at = seen_.find(request); at != std::string::npos; at = seen_.find(request, at + 1)) {
            if (at + request.size() <= tailLength_) continue;
            [[maybe_unused]] ssize_t w = ::write(master_, answer.data(), answer.size());
        }
    }

    void Run() {
        char buffer[4096];
        double credit = 0;
        auto creditAt = Clock::now();
        while (!stop_) {
            struct pollfd p = {master_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            std::size_t want = sizeof buffer;
            if (rate_ > 0) {
                // What the line carries in the time since, with no more than 10 ms of it
                // saved up.
                const auto now = Clock::now();
                const double bytesPerSecond = static_cast<double>(rate_) / 8.0;
                credit += std::chrono::duration<double>(now - creditAt).count() * bytesPerSecond;
                credit = std::min(credit, bytesPerSecond * 0.010);
                creditAt = now;
                if (credit < 1) {
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                    continue;
                }
                want = std::min(want, static_cast<std::size_t>(credit));
            }
            const ssize_t n = ::read(master_, buffer, want);
            if (n <= 0) continue;
            credit -= static_cast<double>(n);
            // The requests in what came, a request cut by the read's end included: the tail
            // of the last read goes in front.
            seen_ = seen_.substr(seen_.size() - tailLength_) + std::string(buffer, static_cast<std::size_t>(n));
            tailLength_ = seen_.size() - static_cast<std::size_t>(n);
            Answer("\x1b[6n", "\x1b[3;2R");
            Answer("\x1b[>0q", "\x1bP>|XTerm(388)\x1b\\");
            Answer("\x1b[>c", "\x1b[>41;388;0c");
            if (palette_) Answer("\x1b]4;1;?\x1b\\", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\");
            Answer("\x1b[c", "\x1b[?64;1;2;6;22c");
            tailLength_ = std::min<std::size_t>(seen_.size(), 8);
            bytes_ += n;
            last_ = Clock::now().time_since_epoch().count();
        }
    }
    int master_;
    long rate_;
    bool palette_;
    std::string seen_;
    std::size_t tailLength_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_{0};
    std::atomic<Clock::rep> last_{0};
    std::thread thread_;
};

struct ShellFade {
    const char* where;
    const ScreenImage* screen;
    bool in;
    std::uint8_t wait;
};

const ShellFade kFades[] = {
    {"intro, after the key", &IntroScreen, false, 3}, {"menu", &MenuScreen, true, 3},
    {"information, on entry", &MenuScreen, false, 5}, {"information page", &InfoScreen, true, 3},
    {"information, leaving", &InfoScreen, false, 3},  {"closing screen", &ClosingScreen, true, 12},
};

// Lets the program idle (as at a key read) until the terminal has been quiet for 300 ms,
// so everything sent has arrived.
void Settle(presenters::terminal::TerminalPlatform& terminal, const Reader& reader) {
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < limit) {
        terminal.SleepUntil(terminal.Now() + 50'000);
        if (Clock::now() - reader.lastArrival() > std::chrono::milliseconds(300)) return;
    }
}

void RunAt(long bitsPerSecond, bool palette, const char* label) {
    int master = -1, slave = -1;
    struct winsize ws = {25, 80, 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("openpty");
        return;
    }
    Reader reader(master, bitsPerSecond, palette);
    presenters::terminal::TerminalPlatform terminal(slave, slave);
    host::HostPc host(terminal);
    host.Start();
    StartRuntime();
    StartConsole();
    HideCursor();
    SavePalette();
    std::printf("%s\n", label);
    std::printf("  %-24s %9s %9s %12s %14s\n", "fade", "ms", "ratio", "bytes", "last byte after ms");
    for (const ShellFade& f : kFades) {
        ShowScreen(*f.screen);
        if (f.in) SetPaletteLevel(0);
        // Each fade is measured alone, on a terminal that has caught up.
        Settle(terminal, reader);
        const long before = reader.bytes();
        const auto start = Clock::now();
        if (f.in) FadeIn(f.wait);
        else FadeOut(f.wait);
        const auto end = Clock::now();
        const long during = reader.bytes() - before;
        // The program would read a key now: the last frame goes out.
        Settle(terminal, reader);
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        const double exactAfter = std::chrono::duration<double, std::milli>(reader.lastArrival() - end).count();
        std::printf("  %-24s %9.1f %9.3f %12ld %14.1f\n", f.where, ms, ms / (64.0 * f.wait), during,
                    exactAfter < 0 ? 0.0 : exactAfter);
    }
    pc::InstallPc(nullptr);
    ::close(slave);
    ::close(master);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("COLORTERM", "truecolor", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    for (const bool palette : {true, false}) {
        std::printf("%s\n", palette ? "== xterm answering the palette query: fades as palette steps (OSC 4)"
                                    : "== xterm without the palette query: fades as truecolour repaints");
        RunAt(0, palette, "reader at full speed");
        RunAt(1'000'000, palette, "reader at 1 Mbit/s");
        RunAt(56'000, palette, "reader at 56 kbit/s");
    }
    return 0;
}
