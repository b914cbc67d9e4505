/*
 * Stands in for the host beneath a pc::Machine, which calls back here to wait, sound the speaker,
 * report port writes and exit. Tests queue script entries, then call Run; WaitForKey takes entries
 * from the front as the program asks for keys. The program's end is an exception, so its stack
 * unwinds back to Run. The constructor installs the machine and the destructor withdraws it, so
 * this object must outlive the program it runs.
 */
#include "presenters/testmachine/TestMachine.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace presenters::testmachine {

TestMachine::TestMachine() : machine_(*this) {
    char pattern[] = "/tmp/zyphgen-test-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    folder_ = pattern;
    folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    machine_.dos.SetCurrentDirectory(folderFd_);
    machine_.SetPortObserver(this);
    pc::InstallPc(&machine_);
}

TestMachine::~TestMachine() {
    pc::InstallPc(nullptr);
    machine_.dos.CloseAll();
    if (folderFd_ >= 0) ::close(folderFd_);
    // The error_code overload reports a failed removal instead of throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestMachine::Type(std::string_view bytes) {
    for (const char c : bytes) TypeByte(static_cast<std::uint8_t>(c));
}

void TestMachine::TypeByte(std::uint8_t byte) { script_.push_back({ScriptEntry::Kind::Key, byte}); }

void TestMachine::TypeExtended(std::uint8_t scanCode) {
    // The scan code goes in the high byte: 0x3B is queued as 0x3B00.
    script_.push_back({ScriptEntry::Kind::Key, static_cast<std::uint16_t>(scanCode << 8)});
}

void TestMachine::TypeBreak() { script_.push_back({ScriptEntry::Kind::Break}); }

void TestMachine::LookAt(std::function<void()> look) { script_.push_back({ScriptEntry::Kind::Look, 0, std::move(look)}); }

void TestMachine::Pause(std::uint64_t us) { script_.push_back({ScriptEntry::Kind::Pause, 0, {}, us}); }

void TestMachine::HangUp() { script_.push_back({ScriptEntry::Kind::HangUp}); }

// KeysRanOut is not caught here, so it reaches the test.
int TestMachine::Run(const std::function<void()>& program) {
    try {
        program();
    } catch (const ProgramEnded& ended) {
        return ended.code;
    }
    return -1;
}

std::uint8_t TestMachine::CharAt(int column, int row) const {
    return machine_.text.Char(column - 1, row - 1);
}

std::uint8_t TestMachine::AttributeAt(int column, int row) const {
    return machine_.text.Attribute(column - 1, row - 1);
}

std::string TestMachine::Text(int column, int row, int count) const {
    std::string out;
    for (int c = column; c < column + count && c <= 80; ++c) out += static_cast<char>(CharAt(c, row));
    return out;
}

std::vector<Tone> TestMachine::Tones() const {
    std::vector<Tone> tones;
    // Events at 1000000 (440 Hz) and 1250000 (0 Hz) give one tone of 250000 us; a last tone still
    // sounding is measured up to now_.
    for (std::size_t i = 0; i < speaker_.size(); ++i) {
        if (speaker_[i].hz == 0) continue;
        const std::uint64_t end = i + 1 < speaker_.size() ? speaker_[i + 1].at : now_;
        tones.push_back({speaker_[i].hz, end - speaker_[i].at});
    }
    return tones;
}

void TestMachine::ClearRecords() {
    sleeps_.clear();
    speaker_.clear();
    portWrites_.clear();
    bells_ = 0;
}

std::string TestMachine::ReadFile(std::string_view name) const {
    std::ifstream in(FilePath(name), std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void TestMachine::WriteFile(std::string_view name, std::string_view bytes) const {
    std::ofstream(FilePath(name), std::ios::binary) << bytes;
}

void TestMachine::SleepUntil(std::uint64_t deadline) {
    // A deadline already past is recorded as 0 and never turns the clock back, though the
    // oversleep is still added.
    sleeps_.push_back(deadline > now_ ? deadline - now_ : 0);
    if (waitLook_) waitLook_(sleeps_.back());
    if (deadline > now_) now_ = deadline;
    now_ += oversleepUs_;
}

void TestMachine::WaitForKey() {
    for (;;) {
        if (script_.empty()) throw KeysRanOut{now_};
        // Taken off the queue before it is acted on, so a look may itself add to the script.
        ScriptEntry entry = std::move(script_.front());
        script_.pop_front();
        switch (entry.kind) {
        case ScriptEntry::Kind::Look: entry.look(); continue;
        case ScriptEntry::Kind::Pause: now_ += entry.pauseUs; continue;
        case ScriptEntry::Kind::Break: machine_.PressBreak(); return;
        case ScriptEntry::Kind::Key: machine_.keyboard.Push(entry.word); return;
        case ScriptEntry::Kind::HangUp:
            endRequested_ = 1;
            machine_.EndForHost();
            throw ProgramEnded{kHungUp};
        }
    }
}

void TestMachine::SpeakerChanged(unsigned hz) { speaker_.push_back({now_, hz}); }

void TestMachine::Exit(int code) { throw ProgramEnded{code}; }

void TestMachine::PortWritten(std::uint16_t port, std::uint8_t value) {
    if (portLook_) {
        // Moved out and cleared before the call, so a look can set the next one without destroying
        // itself while it runs.
        const std::function<void()> look = std::move(portLook_);
        portLook_ = nullptr;
        look();
    }
    portWrites_.push_back({port, value});
}

}  // namespace presenters::testmachine
