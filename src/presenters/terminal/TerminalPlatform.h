// The PC presented on a terminal: the event loop. Keys in through the decoder and the
// typed-ahead queue, frames of the display out at the VGA's pace, waits that keep both going, and the
// ways out, each leaving the terminal as it was found.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/Machine.h"
#include "pc/Platform.h"
#include "presenters/terminal/FrameSource.h"
#include "presenters/terminal/FramePacer.h"
#include "presenters/terminal/FrameWriter.h"
#include "presenters/terminal/KeyDecoder.h"
#include "presenters/terminal/ProbeResult.h"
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
    // The probe's decoder: while the character set is not known yet, what the terminal sends
    // is held as bytes and read here for the probe's answers alone; the keys among them are
    // decoded once it is known, in order (see ReleaseHeldInput).
    class Scout : public KeySink {
    public:
        explicit Scout(TerminalPlatform& platform) : platform_(platform) {}
        int keys = 0;  // the keys held, at most; so many fewer bytes are read
        void OnKey(std::uint16_t) override { ++keys; }
        void OnBreak() override;
        void OnCursorReport(int row, int column) override;
        void OnDeviceAttributes() override;
        void OnSecondaryAttributes(int type, int version) override;
        void OnControlString(char introducer, std::string_view body) override;
        void OnIdentity(std::string_view name, int revision) override;

    private:
        TerminalPlatform& platform_;
    };

    // KeySink
    void OnKey(std::uint16_t word) override;
    void OnBreak() override;
    void OnCursorReport(int row, int column) override;
    void OnDeviceAttributes() override;
    void OnSecondaryAttributes(int type, int version) override;
    void OnControlString(char introducer, std::string_view body) override;
    void OnIdentity(std::string_view name, int revision) override;

    // The answers, from whichever decoder read them.
    void TakeCursorReport(int row, int column);
    void TakeDeviceAttributes();
    void TakeSecondaryAttributes(int type, int version);
    void TakeControlString(char introducer, std::string_view body);
    // After each of the probe's steps: the palette trial sent where it is due, the traits
    // taken once it is over, the held input let through once the character set is known.
    void ProbeStepped();
    void ReleaseHeldInput();

    auto WaitSteps();
    // Keys handed on to the PC, unless the size notice hides the screen.
    bool KeysReady();
    // One turn of the loop: signals, input, output; waits at most until `deadline`.
    void Pump(std::uint64_t deadline);
    void HandleSignals();
    void ReadInput();
    // `last`: the picture the run ends on, which goes whatever the budget says.
    void RenderIfDue(bool now, bool last = false);
    void Flush();
    void QueryWindowSize();
    void EndProbe();
    void SetTraits(const TerminalTraits& traits);
    // Whether a new frame may go: the terminal has taken the last one, and, where it answers,
    // has answered enough of those before.
    bool FrameMayGo() const;
    // The first frame waits a moment for a nearby terminal's answers.
    bool FirstPaintWaits();
    // The answers still owed come in, so none is left to land in the shell's input; gives up
    // once none has come for `stallUs`. True when none is owed any more.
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

    int columns_ = 80, rows_ = 25;
    bool tooSmall_ = false;
    // Keys typed while the size notice showed, for the PC once its screen is seen again.
    std::vector<std::uint16_t> unseenKeys_;

    ProbeReader probe_;
    bool probeEnded_ = false;  // its traits taken
    std::size_t probeBytes_ = 0;  // the opening's
    std::size_t framedBytes_ = 0;  // the frames' bytes so far
    std::uint64_t probeOpenedAt_ = 0;
    // No cursor report came in time: the guess's traits stand until the answers, if any, come.
    bool guessTaken_ = false;
    // Input held while the character set is not known: each read's bytes and when they came.
    struct HeldRead {
        std::uint64_t at = 0;
        std::string bytes;
    };
    bool holding_ = false;
    std::vector<HeldRead> held_;
    bool replaying_ = false;  // the held input is being decoded: its answers were taken already
    KeyDecoder scoutDecoder_;
    Scout scout_{*this};

    FramePacer pacer_;

    Frame frame_{};
    // When the display last changed, and whether frame_ was held back by the byte budget
    // (the terminal still shows an older one), since when. The writer's state before a budgeted frame,
    // kept to go back to when the frame is held, and the frame's bytes.
    std::uint64_t changedAt_ = 0;
    bool frameHeld_ = false;
    std::uint64_t heldSince_ = 0;
    std::size_t heldBytes_ = 0;
    FrameWriter writerBefore_{traits_};
    std::string frameBytes_;
};

}  // namespace presenters::terminal
