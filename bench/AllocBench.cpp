// How many heap blocks the program takes once it is running: the whole run (prompt, intro,
// the three forms with typing and taking back, the information page, the closing screen)
// is driven by scripted keys, and every malloc, calloc, realloc and aligned allocation made
// on the program's thread from its first key read to its end is counted. operator new
// reaches malloc, so it is counted there once.
//
//   bench/alloc_bench [MODULE]
//
// It runs three times: on a bare PC with a virtual clock (the program and the PC alone);
// through the terminal backend into a pseudo-terminal (what the real program does, without
// music); and, when MODULE names a module file, the same with "y" at the prompt and the
// module playing. Threads other than the program's (the pseudo-terminal's far end, the
// audio output) are not counted. For a count that is not zero it prints where the first
// few blocks were asked for.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "program/forms/FormDefinition.h"
#include "pc/Machine.h"
#include "pc/Platform.h"
#include "host/native/HostPc.h"
#include "presenters/terminal/TerminalPlatform.h"
#include "program/shell/Shell.h"

// glibc's own allocator, under the names it exports for allocators that wrap it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

constexpr int kSamples = 12;
constexpr int kFrames = 24;
// One slot per key read, so the report can say after which key the blocks were taken.
constexpr int kMaxKeyReads = 1024;

struct Counter {
    std::atomic<long> total{0};
    std::array<long, kMaxKeyReads> afterKeyRead{};
    int keyReads = 0;
    int samples = 0;
    std::array<std::array<void*, kFrames>, kSamples> frames{};
    std::array<int, kSamples> depth{};
};

Counter counter;
// Only the program's own thread counts, and not while the counter itself is at work
// (backtrace may allocate the first time it unwinds).
thread_local bool counting = false;
thread_local bool inHook = false;

void Counted() {
    if (!counting || inHook) return;
    inHook = true;
    const long n = ++counter.total;
    ++counter.afterKeyRead[static_cast<std::size_t>(counter.keyReads)];
    // Blocks 1, 2, 4, 8, ...: a spread over the whole run rather than its first burst.
    if (counter.samples < kSamples && (n & (n - 1)) == 0) {
        const int s = counter.samples++;
        counter.depth[static_cast<std::size_t>(s)] = ::backtrace(counter.frames[static_cast<std::size_t>(s)].data(), kFrames);
    }
    inHook = false;
}

void KeyRead() {
    counting = true;
    if (counter.keyReads + 1 < kMaxKeyReads) ++counter.keyReads;
}

void StopCounting() { counting = false; }

// The named functions a sample passed through, innermost first, leaving out the counter.
void PrintCallers(void* const* frames, int depth) {
    char** names = ::backtrace_symbols(frames, depth);
    if (!names) return;
    int shown = 0;
    for (int i = 2; i < depth && shown < 6; ++i) {
        // "object(symbol+offset) [address]"; read through views, which GCC 12's restrict
        // check does not misjudge as it does std::string's small-buffer copies.
        const std::string_view line = names[i];
        const std::size_t open = line.find('('), plus = line.find('+', open);
        const std::string_view object = line.substr(0, open);
        const std::string_view mangled =
            open != std::string_view::npos && plus != std::string_view::npos ? line.substr(open + 1, plus - open - 1)
                                                                             : std::string_view();
        char symbol[256] = {};
        mangled.copy(symbol, std::min(mangled.size(), sizeof symbol - 1));
        int status = 1;
        char* readable = mangled.empty() ? nullptr : abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
        std::string_view shownName = mangled.empty() ? std::string_view("?") : std::string_view(symbol);
        if (status == 0 && readable) shownName = readable;
        if (const std::size_t paren = shownName.find('('); paren != std::string_view::npos) shownName = shownName.substr(0, paren);
        const std::size_t slash = object.rfind('/');
        const std::string_view file = slash == std::string_view::npos ? object : object.substr(slash + 1);
        std::printf("%s %.*s [%.*s]", shown == 0 ? "" : " <-", static_cast<int>(shownName.size()), shownName.data(),
                    static_cast<int>(file.size()), file.data());
        std::free(readable);
        ++shown;
    }
    std::printf("\n");
    std::free(names);
}

void Report(const char* label) {
    std::printf("%-52s %8ld\n", label, counter.total.load());
    if (counter.total == 0) return;
    std::printf("  blocks by the wait for a key they followed (1: the prompt):");
    for (int k = 0; k <= counter.keyReads; ++k) {
        if (counter.afterKeyRead[static_cast<std::size_t>(k)] != 0)
            std::printf(" #%d:%ld", k, counter.afterKeyRead[static_cast<std::size_t>(k)]);
    }
    std::printf("\n");
    for (int s = 0; s < counter.samples; ++s) {
        std::printf("  block %ld asked for in:", 1L << s);
        PrintCallers(counter.frames[static_cast<std::size_t>(s)].data(), counter.depth[static_cast<std::size_t>(s)]);
    }
}

void ResetCounter() {
    counter.total = 0;
    counter.afterKeyRead.fill(0);
    counter.keyReads = 0;
    counter.samples = 0;
}

// The keys of one whole run, as BIOS words, taken from the form tables so every field is
// typed into and ended whatever the forms hold: letters typed and one taken back in an
// any-key field (Backspace in an empty field first, which sounds the tone), digits in a
// phone field.
std::vector<std::uint16_t> WholeRun(char musicAnswer) {
    constexpr std::uint16_t kEnter = 13, kBackspace = 8;
    std::vector<std::uint16_t> keys = {static_cast<std::uint16_t>(musicAnswer), ' '};
    const std::pair<char, const FormDefinition*> forms[] = {{'1', &MemberForm}, {'2', &SiteForm}, {'3', &RequestForm}};
    for (const auto& [key, form] : forms) {
        keys.push_back(static_cast<std::uint16_t>(key));
        for (const FormField& field : form->fields) {
            if (field.fieldTemplate == kPhoneTemplate) {
                for (const char c : std::string_view("5551234567")) keys.push_back(static_cast<std::uint16_t>(c));
            } else {
                for (const std::uint16_t k : {kBackspace, std::uint16_t{'a'}, std::uint16_t{'b'}, kBackspace, std::uint16_t{'c'}})
                    keys.push_back(k);
            }
            keys.push_back(kEnter);
        }
    }
    // The information page, a key the menu ignores, and the way out.
    for (const char c : std::string_view("4 zx")) keys.push_back(static_cast<std::uint16_t>(c));
    return keys;
}

struct Ended {
    int code;
};

// The PC with nothing behind it: a clock that a wait moves on at once and keys from a list.
class BarePlatform : public pc::Platform {
public:
    explicit BarePlatform(std::vector<std::uint16_t> keys) : keys_(std::move(keys)) {}
    void Attach(pc::Machine& machine) override { machine_ = &machine; }
    std::uint64_t Now() override { return now_; }
    void SleepUntil(std::uint64_t deadline) override {
        if (deadline > now_) now_ = deadline;
    }
    void WaitForKey() override {
        KeyRead();
        if (next_ == keys_.size()) {
            StopCounting();
            throw Ended{-1};
        }
        machine_->keyboard.Push(keys_[next_++]);
    }
    void SpeakerChanged(unsigned) override {}
    void Bell() override {}
    [[noreturn]] void Exit(int code) override {
        StopCounting();
        throw Ended{code};
    }

private:
    std::vector<std::uint16_t> keys_;
    std::size_t next_ = 0;
    pc::Machine* machine_ = nullptr;
    std::uint64_t now_ = 1'000'000;
};

std::string ScratchFolder() {
    char pattern[] = "/tmp/zyphgen-alloc-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

void RunBare() {
    const std::string folder = ScratchFolder();
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    BarePlatform platform(WholeRun('n'));
    pc::Machine machine(platform);
    platform.Attach(machine);
    machine.dos.SetCurrentDirectory(folderFd);
    pc::InstallPc(&machine);
    int code = -2;
    try {
        RunShell();
    } catch (const Ended& e) {
        code = e.code;
    }
    StopCounting();
    pc::InstallPc(nullptr);
    machine.dos.CloseAll();
    ::close(folderFd);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    char label[96];
    std::snprintf(label, sizeof label, "program + PC, virtual clock (exit %d)", code);
    Report(label);
}

// The far end of the pseudo-terminal: answers the start-up probe as a UTF-8 terminal does,
// reads everything, and types the run's keys a few milliseconds apart.
class FarEnd {
public:
    FarEnd(int master, std::vector<std::uint16_t> keys) : master_(master), keys_(std::move(keys)) {
        reader_ = std::thread([this] { Read(); });
        typist_ = std::thread([this] { Type(); });
    }
    ~FarEnd() {
        stop_ = true;
        reader_.join();
        typist_.join();
    }

private:
    void Read() {
        char buffer[8192];
        while (!stop_) {
            struct pollfd p = {master_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            if (!answered_ && ::memmem(buffer, static_cast<std::size_t>(n), "\x1b[6n", 4)) {
                answered_ = true;
                [[maybe_unused]] ssize_t w = ::write(master_, "\x1b[3;2R", 6);
            }
        }
    }
    void Type() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const std::uint16_t word : keys_) {
            if (stop_) return;
            // The terminal's bytes for the BIOS words the list holds.
            const char byte = word == 8 ? '\x7f' : word == 13 ? '\r' : static_cast<char>(word);
            [[maybe_unused]] ssize_t w = ::write(master_, &byte, 1);
            // A quick typist's pace: the keyboard buffer holds a few keys at most.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int master_;
    std::vector<std::uint16_t> keys_;
    std::atomic<bool> stop_{false};
    bool answered_ = false;
    std::thread reader_, typist_;
};

class CountingTerminal : public presenters::terminal::TerminalPlatform {
public:
    CountingTerminal(int fd, const char* label) : TerminalPlatform(fd, fd), label_(label) {}
    void WaitForKey() override {
        KeyRead();
        TerminalPlatform::WaitForKey();
    }
    [[noreturn]] void Exit(int code) override {
        StopCounting();
        char label[96];
        std::snprintf(label, sizeof label, "%s (exit %d)", label_, code);
        Report(label);
        std::fflush(stdout);
        TerminalPlatform::Exit(code);
    }

private:
    const char* label_;
};

// In a child of its own: the terminal backend ends the process at the end of the run.
void RunOnTerminal(const char* label, char musicAnswer, const char* module) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return;
    }
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-52s %8s (status %#x)\n", label, "no count", static_cast<unsigned>(status));
        return;
    }
    const std::string folder = ScratchFolder();
    if (module) std::filesystem::copy_file(module, folder + "/\xFF.\xFF");
    if (::chdir(folder.c_str()) != 0) std::_Exit(1);
    int master = -1, slave = -1;
    struct winsize ws = {25, 80, 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("openpty");
        std::_Exit(1);
    }
    // The folder goes when the run ends, whichever way it ends.
    static std::string removeAtExit;
    removeAtExit = folder;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(removeAtExit, ignored);
    });
    FarEnd farEnd(master, WholeRun(musicAnswer));
    CountingTerminal terminal(slave, label);
    // The sound backend is where the build puts it, beside the program rather than the bench.
    host::HostPc host(terminal, ZYPH_SOUND_BACKEND_FOLDER);
    host.Start();
    RunShell();
    std::_Exit(1);
}

}  // namespace

extern "C" {
void* malloc(std::size_t size) {
    Counted();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    Counted();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
    Counted();
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
void* memalign(std::size_t alignment, std::size_t size) {
    Counted();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Counted();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    Counted();
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
}

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The unwinder loads and allocates on its first use; that is not the program's.
    std::array<void*, 4> warm{};
    ::backtrace(warm.data(), 4);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("COLORTERM", "truecolor", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* module = argc > 1 ? argv[1] : nullptr;
    std::printf("heap blocks asked for from the first key read to the end of a whole run\n");
    RunBare();
    ResetCounter();
    RunOnTerminal("terminal backend in a pty, no music", 'n', nullptr);
    if (module) RunOnTerminal("terminal backend in a pty, music playing", 'y', module);
    return 0;
}
