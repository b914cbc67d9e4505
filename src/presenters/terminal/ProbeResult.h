// The start-up probe: what is asked of the terminal, and its answers folded into what was
// learned. Pure: the answers come in as the key decoder reports them, time as an argument,
// and the bytes to send go out as strings, so every kind of terminal can be tried from a table.
//
// First the opening: a glyph whose UTF-8 form is three bytes and a cursor-position request
// (a UTF-8 terminal reports column 2, a CP437 one column 4), the terminal's name and version
// (XTVERSION), its secondary device attributes, the 16 palette entries, the cursor's style
// (DECRQSS), and last the primary device attributes, which every terminal that answers at
// all answers after all the rest. Then, where all 16 entries came back, the trial: one entry
// set to a test colour and read back (Konsole, zutty and PuTTY answer the queries and
// ignore every setting), put back as it was, and the primary attributes again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "presenters/terminal/Palette.h"

namespace presenters::terminal {

// Whether the terminal takes palette settings, as the trial found.
enum class PaletteProof { Untried, Takes, Ignores };

struct ProbeResult {
    bool over = false;          // answered, or given up on
    int column = 0;             // the column reported; 0 when nothing came
    bool acknowledged = false;  // the primary device attributes came back
    std::string version;        // XTVERSION's text, "XTerm(388)"; empty when none came
    int secondaryType = -1;     // the secondary attributes' first two numbers; -1 when none
    int secondaryVersion = -1;
    // The palette entries as answered, by SGR index, each as the terminal wrote it; bit n of
    // paletteRead says entry n came.
    std::array<std::string, kPaletteEntries> palette{};
    std::uint16_t paletteRead = 0;
    PaletteProof paletteProof = PaletteProof::Untried;
    // The cursor's style as DECRQSS reported it (the DECSCUSR number); -1 when not answered.
    int cursorShape = -1;
    // From the opening to its primary attributes: how far away the terminal is.
    std::uint64_t roundTripUs = 0;

    bool paletteAnswered() const { return paletteRead == 0xFFFF; }
};

class ProbeReader {
public:
    // How long the opening may go unanswered before the terminal is taken for one that
    // answers nothing.
    static constexpr std::uint64_t kOpeningWaitUs = 2'000'000;
    // Once the cursor report is in, how long the rest may take: a terminal answers in turn,
    // so the rest follows at once where it comes at all.
    static constexpr std::uint64_t kRestWaitUs = 250'000;
    // The row the cursor report comes from: apart from any key's sequence.
    static constexpr int kRow = 3;
    // The entry the trial sets, and the colour it sets it to where the entry is not already
    // that (then its complement).
    static constexpr int kTrialEntry = 1;

    // The opening's bytes, sent at `nowUs`. `palette`: the palette queries and DECRQSS are
    // asked (not on the Linux console, which takes ESC P and ESC ] for its own palette).
    std::string Open(bool palette, std::uint64_t nowUs);
    std::size_t openingBytes() const { return openingBytes_; }

    void CursorReport(int row, int column, std::uint64_t nowUs);
    void SecondaryAttributes(int type, int version);
    // A name given in the device attributes (SyncTERM's "CTerm"), taken as the terminal's
    // version text where XTVERSION gave none.
    void Identity(std::string_view name, int revision);
    void ControlString(char introducer, std::string_view body);
    // The primary attributes: the end of the opening, or of the trial.
    void DeviceAttributes(std::uint64_t nowUs);
    // Time has passed: gives up on what is due.
    void Tick(std::uint64_t nowUs);
    // When Tick next has something to do; 0 once over.
    std::uint64_t Deadline() const { return result_.over ? 0 : deadline_; }

    // The opening is over with its palette answered: the caller may try the palette
    // (TrialBytes) or end here (Finish).
    bool trialDue() const { return stage_ == Stage::OpeningDone; }
    // `bytesAhead`: what went to the terminal since the opening, which it reads before it can
    // answer the trial (the first frame, drawn under the guess).
    std::string TrialBytes(std::uint64_t nowUs, std::size_t bytesAhead = 0);
    void Finish() { End(); }

    // The character set can be told now: the cursor report is in, or will not come.
    bool charsetKnown() const { return result_.column != 0 || stage_ != Stage::Opening || result_.over; }
    bool over() const { return result_.over; }
    const ProbeResult& result() const { return result_; }

private:
    enum class Stage { Opening, OpeningDone, Trial, Over };
    void End();

    Stage stage_ = Stage::Opening;
    ProbeResult result_;
    std::uint64_t openedAt_ = 0;
    std::size_t openingBytes_ = 0;
    std::uint64_t deadline_ = 0;
    std::string trialColour_;
    bool trialReadBack_ = false;
};

}  // namespace presenters::terminal
