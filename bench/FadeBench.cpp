// How the shell's fades keep their time on a real terminal: each fade runs through the
// terminal backend into a pseudo-terminal whose far end is read at full speed, at 1 Mbit/s
// and at 56 kbit/s, and the benchmark prints its duration over the sum of its 64 waits, the
// bytes sent during it, and how long after its end the terminal held the exact last frame.
//   bench/fade_bench [screens]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "program/console/Console.h"
#include "program/console/Runtime.h"
#include "pc/Machine.h"
#include "host/HostPc.h"
#include "presenters/terminal/TerminalPlatform.h"
#include "program/screens/Fades.h"
#include "program/screens/Screens.h"

namespace {

using Clock = std::chrono::steady_clock;

// The far end of the terminal: reads what arrives, no faster than `bitsPerSecond`, and
// answers the start-up probe as a UTF-8 terminal would.
class Reader {
public:
    Reader(int master, long bitsPerSecond) : master_(master), rate_(bitsPerSecond) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Reader() {
        stop_ = true;
        thread_.join();
    }
    long bytes() const { return bytes_; }
    Clock::time_point lastArrival() const { return Clock::time_point(Clock::duration(last_.load())); }

private:
    void Run() {
        char buffer[4096];
        const auto start = Clock::now();
        while (!stop_) {
            struct pollfd p = {master_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            std::size_t want = sizeof buffer;
            if (rate_ > 0) {
                // Take no more than the link would have carried by now.
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                const long allowed = static_cast<long>(seconds * static_cast<double>(rate_) / 8.0) - bytes_;
                if (allowed <= 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                    continue;
                }
                if (static_cast<std::size_t>(allowed) < want) want = static_cast<std::size_t>(allowed);
            }
            const ssize_t n = ::read(master_, buffer, want);
            if (n <= 0) continue;
            if (!answered_ && ::memmem(buffer, static_cast<std::size_t>(n), "\x1b[6n", 4)) {
                answered_ = true;
                [[maybe_unused]] ssize_t w = ::write(master_, "\x1b[3;2R", 6);
            }
            bytes_ += n;
            last_ = Clock::now().time_since_epoch().count();
        }
    }
    int master_;
    long rate_;
    std::atomic<bool> stop_{false};
    std::atomic<long> bytes_{0};
    std::atomic<Clock::rep> last_{0};
    bool answered_ = false;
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
void Settle(pc::terminal::TerminalPlatform& terminal, const Reader& reader) {
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < limit) {
        terminal.SleepUntil(terminal.Now() + 50'000);
        if (Clock::now() - reader.lastArrival() > std::chrono::milliseconds(300)) return;
    }
}

void RunAt(long bitsPerSecond, const char* label) {
    int master = -1, slave = -1;
    struct winsize ws = {25, 80, 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("openpty");
        return;
    }
    Reader reader(master, bitsPerSecond);
    pc::terminal::TerminalPlatform terminal(slave, slave);
    pc::host::HostPc host(terminal);
    host.Start();
    StartRuntime();
    StartConsole();
    HideCursor();
    SavePalette();
    std::printf("%s\n", label);
    std::printf("  %-24s %9s %9s %12s %14s\n", "fade", "ms", "ratio", "bytes", "exact after ms");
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
    RunAt(0, "reader at full speed (truecolour)");
    RunAt(1'000'000, "reader at 1 Mbit/s");
    RunAt(56'000, "reader at 56 kbit/s");
    return 0;
}
