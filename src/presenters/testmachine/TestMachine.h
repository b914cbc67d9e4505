// The PC as tests run the program on it: a virtual clock that a wait moves on at once,
// keys from a script (a read past its end fails the test rather than hang it), everything
// the program did to the hardware open to inspection, files in a fresh temporary folder,
// and the end of the process caught with its code.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Machine.h"

namespace presenters::testmachine {

// Thrown by the end of the process; `Run` catches it.
struct ProgramEnded {
    int code;
};

// Thrown when the program waits for a key the script does not have.
struct KeysRanOut {
    std::uint64_t at;
};

struct SpeakerEvent {
    std::uint64_t at;  // virtual microseconds
    unsigned hz;       // 0: silent from here
};

struct Tone {
    unsigned hz;
    std::uint64_t durationUs;
};

class TestMachine : public pc::Platform, public pc::PortObserver {
public:
    TestMachine();
    ~TestMachine() override;

    pc::Machine& machine() { return machine_; }

    // The script. Plain bytes arrive as the BIOS gives typed characters (scan code 0 for
    // those the tests do not care about); an extended key as character 0 and its scan code.
    void Type(std::string_view bytes);
    void TypeByte(std::uint8_t byte);
    void TypeExtended(std::uint8_t scanCode);
    // Ctrl+Break pressed while the program waits for the next key.
    void TypeBreak();
    // Runs `look` when the program next waits for a key, before that key arrives: to see
    // the machine as the user sees it at that moment.
    void LookAt(std::function<void()> look);
    // The user takes `us` before typing the next key: the clock moves on while the program
    // waits for it.
    void Pause(std::uint64_t us);
    // The line drops while the program waits for the next key: the machine is told the run
    // ends, as a backend tells it, and the run ends with kHungUp.
    void HangUp();
    static constexpr int kHungUp = 128 + SIGHUP;  // as a shell shows an end by SIGHUP
    // Runs `look` once, at the program's next OUT to a port (before it takes effect).
    void LookAtNextPortWrite(std::function<void()> look) { portLook_ = std::move(look); }
    // Runs `look` at the start of every wait, with its length in microseconds.
    void LookAtEveryWait(std::function<void(std::uint64_t)> look) { waitLook_ = std::move(look); }
    std::size_t KeysLeft() const { return script_.size(); }

    // A host that wakes late: every sleep returns `us` after its deadline.
    void SetOversleep(std::uint64_t us) { oversleepUs_ = us; }
    // The host tells the run to end, as a signal handler would (safe to call from one),
    // without ending it yet.
    void RequestEnd() { endRequested_ = 1; }

    // Runs the program until it ends and gives its exit code. A program that returns
    // instead of ending the process gives -1.
    int Run(const std::function<void()>& program);

    // The screen, 1-based (column, row).
    std::uint8_t CharAt(int column, int row) const;
    std::uint8_t AttributeAt(int column, int row) const;
    // `count` characters of a row from `column` on, as CP437 bytes.
    std::string Text(int column, int row, int count) const;
    int CursorColumn() const { return machine_.video.CursorColumn() + 1; }
    int CursorRow() const { return machine_.video.CursorRow() + 1; }
    bool CursorVisible() const { return machine_.video.CursorVisible(); }

    // Records.
    std::uint64_t now() const { return now_; }
    const std::vector<std::uint64_t>& sleeps() const { return sleeps_; }
    const std::vector<SpeakerEvent>& speaker() const { return speaker_; }
    std::vector<Tone> Tones() const;
    int bells() const { return bells_; }
    struct PortWrite {
        std::uint16_t port;
        std::uint8_t value;
    };
    const std::vector<PortWrite>& portWrites() const { return portWrites_; }
    void ClearRecords();

    // The temporary folder that stands for DOS's current directory.
    const std::string& folder() const { return folder_; }
    std::string FilePath(std::string_view name) const { return folder_ + "/" + std::string(name); }
    // A file's bytes, or "<missing>" when there is none.
    std::string ReadFile(std::string_view name) const;
    void WriteFile(std::string_view name, std::string_view bytes) const;

    // Platform
    std::uint64_t Now() override { return now_; }
    void SleepUntil(std::uint64_t deadline) override;
    void WaitForKey() override;
    void SpeakerChanged(unsigned hz) override;
    void Bell() override { ++bells_; }
    bool EndRequested() override { return endRequested_ != 0; }
    [[noreturn]] void Exit(int code) override;

    // PortObserver
    void PortWritten(std::uint16_t port, std::uint8_t value) override;

private:
    struct ScriptEntry {
        enum class Kind : std::uint8_t { Key, Break, Look, Pause, HangUp } kind;
        std::uint16_t word = 0;
        std::function<void()> look = {};
        std::uint64_t pauseUs = 0;
    };

    pc::Machine machine_;
    std::deque<ScriptEntry> script_;
    std::uint64_t now_ = 1'000'000;
    std::vector<std::uint64_t> sleeps_;
    std::vector<SpeakerEvent> speaker_;
    std::vector<PortWrite> portWrites_;
    int bells_ = 0;
    std::uint64_t oversleepUs_ = 0;
    volatile std::sig_atomic_t endRequested_ = 0;
    std::function<void()> portLook_;
    std::function<void(std::uint64_t)> waitLook_;
    std::string folder_;
    int folderFd_ = -1;
};

}  // namespace presenters::testmachine
