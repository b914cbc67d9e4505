// The PC presented on a terminal: raw keys in, frames of the display out, signals mapped to
// what the PC and the user expect, and the terminal put back as found on every way out.
#pragma once

#include <cstdint>
#include <string>
#include <termios.h>

#include "pc/Machine.h"
#include "pc/Platform.h"
#include "pc/SpeakerSound.h"
#include "pc/terminal/FrameWriter.h"
#include "pc/terminal/KeyDecoder.h"

namespace pc::terminal {

class TerminalPlatform : public Platform, private KeySink {
public:
    TerminalPlatform(int inFd, int outFd);
    ~TerminalPlatform() override;

    void Attach(Machine& machine) { machine_ = &machine; }
    void SetSpeakerSound(SpeakerSound* sound) { speakerSound_ = sound; }

    // Takes the terminal: raw mode, signal handlers, the character-set probe.
    void Start();

    std::uint64_t Now() override;
    void SleepUntil(std::uint64_t deadline) override;
    void WaitForKey() override;
    void DisplayTouched() override;
    void SpeakerChanged(unsigned hz) override;
    void Bell() override;
    bool EndRequested() override;
    [[noreturn]] void Exit(int code) override;

private:
    // KeySink
    void OnKey(std::uint16_t word) override;
    void OnBreak() override;
    void OnCursorReport(int row, int column) override;

    // One turn of the event loop: signals, input, output; waits at most until `deadline`.
    void Pump(std::uint64_t deadline);
    void HandleSignals();
    void ReadInput();
    void MoveKeysToBios();
    bool DisplayChanged() const;
    void BuildFrame(Frame& frame) const;
    void RenderIfDue(bool now);
    void WriteSome();
    void DrainOutput(std::uint64_t stallUs);
    void QueryWindowSize();
    void EnterRawMode();
    void PutTerminalBack();
    void EndBySignal(int signal);
    void EndAsTerminalGone();

    int in_, out_;
    Machine* machine_ = nullptr;
    SpeakerSound* speakerSound_ = nullptr;
    KeyDecoder decoder_;
    FrameWriter writer_;

    bool inIsTty_ = false;
    bool haveSavedTermios_ = false;
    struct termios savedTermios_ {};
    int savedInFlags_ = 0, savedOutFlags_ = 0;
    bool started_ = false;
    bool ending_ = false;  // on the way out: a failing write must not start another end

    std::string output_;        // bytes of the frame on its way to the terminal
    std::size_t outputSent_ = 0;
    std::uint64_t lastFrameAt_ = 0;
    std::uint64_t textSeen_ = ~0ull, dacSeen_ = ~0ull, videoSeen_ = ~0ull;
    bool forceRepaint_ = true;

    int columns_ = 80, rows_ = 25;
    bool tooSmall_ = false;
    bool probePending_ = false;
    std::uint64_t probeSentAt_ = 0;

    // Keys decoded but not yet taken by the 15-key BIOS buffer; the rest of what is typed
    // waits in the terminal's own input queue.
    static constexpr int kKeyQueue = 256;
    std::uint16_t keys_[kKeyQueue] = {};
    int keyHead_ = 0, keyCount_ = 0;

    Frame frame_{};
};

}  // namespace pc::terminal
