// The PC presented on a terminal: the event loop. Keys in through the decoder and the
// typed-ahead queue, frames of the display out at the VGA's pace, waits that keep both going, and the
// ways out, each leaving the terminal as it was found.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/Machine.h"
#include "pc/Platform.h"
#include "presenters/terminal/FrameSource.h"
#include "presenters/terminal/FrameWriter.h"
#include "presenters/terminal/KeyDecoder.h"
#include "pc/TypedAhead.h"
#include "presenters/terminal/TerminalOutput.h"
#include "presenters/terminal/TerminalSession.h"
#include "presenters/terminal/TerminalTraits.h"

namespace presenters::terminal {

class TerminalPlatform : public pc::Platform, private KeySink {
public:
    TerminalPlatform(int inFd, int outFd);
    ~TerminalPlatform() override;

    void Attach(pc::Machine& machine) override;

    // Takes the terminal: raw mode, signal handlers, the character-set probe. With no
    // keyboard at all (standard input closed) the run ends here, saying why.
    void Start(bool keyboardPresent = true);

    std::uint64_t Now() override;
    void SleepUntil(std::uint64_t deadline) override;
    void WaitForKey() override;
    void DisplayTouched() override;
    void Bell() override;
    bool EndRequested() override;
    [[noreturn]] void Exit(int code) override;

private:
    // KeySink
    void OnKey(std::uint16_t word) override;
    void OnBreak() override;
    void OnCursorReport(int row, int column) override;
    void OnDeviceAttributes() override;
    void OnSecondaryAttributes(int type, int version) override;
    void OnControlString(char introducer, std::string_view body) override;

    // One turn of the loop: signals, input, output; waits at most until `deadline`.
    void Pump(std::uint64_t deadline);
    void HandleSignals();
    void ReadInput();
    void RenderIfDue(bool now);
    void Flush();
    void QueryWindowSize();
    void EndProbe();
    void SetTraits(const TerminalTraits& traits);
    // Whether a new frame may go: the terminal has taken the last one, and, where it answers,
    // has answered for all but the last frame or two.
    bool FrameMayGo() const;
    bool AwaitingAnswers() const;
    void StopAwaitingAnswers();
    // The answers still owed come in, so none is left to land in the shell's input; gives up
    // once none has come for `stallUs`.
    // True when none is owed any more.
    bool CollectAnswers(std::uint64_t stallUs);
    // The crash path's restore, kept to whether a frame is half sent.
    void KeepCrashRestore();
    void StopHere();
    // The restore sent (what is queued dropped first when the terminal has stopped taking
    // bytes) and the modes put back.
    void GiveTerminalBack(bool stuck, std::uint64_t drainUs);
    void EndBySignal(int signal);
    void EndAsTerminalGone();

    int in_, out_;
    pc::Machine* machine_ = nullptr;
    TerminalSession session_;
    TerminalOutput output_;
    TerminalEnvironment environment_;
    TerminalTraits traits_;
    // The restore for traits_, and the same after a cut frame; room reserved once.
    std::string restore_, restoreAfterCut_;
    bool crashRestoreCut_ = false;
    KeyDecoder decoder_;
    FrameWriter writer_;
    std::optional<FrameSource> source_;  // once attached
    pc::TypedAhead keys_;

    bool started_ = false;
    bool ending_ = false;  // on the way out: a failing write must not start another end
    bool stopping_ = false;  // giving the terminal back for a stop from outside
    bool repaint_ = true;  // the next frame is painted whole, after a clear
    bool takeOver_ = false;  // the take-over bytes go with the next frame
    std::uint64_t lastFrameAt_ = 0;

    int columns_ = 80, rows_ = 25;
    bool tooSmall_ = false;
    bool probePending_ = false;
    std::uint64_t probeDeadline_ = 0;
    std::uint64_t stringsExpectedUntil_ = 0;
    ProbeResult probe_;
    // Frames sent with a request for the device attributes that has not been answered yet,
    // and since when the oldest of them has waited (or the last answer came).
    int unanswered_ = 0;
    std::size_t lastFrameBytes_ = 0;
    // The frames on their way, oldest first, and how fast the caller took the last big one.
    struct Sent {
        std::uint64_t at = 0;
        std::size_t bytes = 0;
    };
    std::array<Sent, 2> sent_{};
    std::uint64_t callerBytesPerSecond_ = 0;
    std::uint64_t answerWaitSince_ = 0;

    Frame frame_{};
};

}  // namespace presenters::terminal
