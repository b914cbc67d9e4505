/*
 * Runs the start-up probe as a small state machine whose stage decides which answers count. Open
 * builds the questions and starts the clock; the answer methods fill in the result until
 * DeviceAttributes or Tick closes the stage. With all 16 palette entries in, the reader waits for
 * the caller to choose TrialBytes or Finish; otherwise it is over at once. The trial is closed by
 * DeviceAttributes or Tick too.
 */
#include "presenters/terminal/ProbeResult.h"

#include <algorithm>
#include <charconv>

namespace presenters::terminal {

namespace {

// Longer than any terminal's name and version; what is past it is not kept.
constexpr std::size_t kMaxVersion = 64;
// The trial's wait, from the round trip the opening measured: a terminal answers the trial
// as fast as it answered the opening, so a few of those, within bounds.
constexpr std::uint64_t kTrialWaitMinUs = ProbeReader::kRestWaitUs;
constexpr std::uint64_t kTrialWaitMaxUs = 1'000'000;

// The row in this cursor move has to match kRow, or CursorReport would ignore the answer.
constexpr char kOpeningStart[] =
    "\x1b[3;1H\xE2\x94\x80\x1b[6n"
    "\x1b[>0q\x1b[>c";
// DECRQSS for DECSCUSR: ESC P 1 $ r <n> SP q ST where the terminal knows it.
constexpr char kCursorStyleQuery[] = "\x1bP$q q\x1b\\";
constexpr char kPrimaryAttributes[] = "\x1b[c";

}  // namespace

std::string ProbeReader::Open(bool palette, std::uint64_t nowUs) {
    std::string bytes = kOpeningStart;
    if (palette) {
        for (int i = 0; i < kPaletteEntries; ++i) AppendPaletteQuery(i, bytes);
        bytes += kCursorStyleQuery;
    }
    // Must stay last: its answer is what closes the opening, and answers after that are no longer
    // recorded.
    bytes += kPrimaryAttributes;
    stage_ = Stage::Opening;
    result_ = {};
    openedAt_ = nowUs;
    openingBytes_ = bytes.size();
    deadline_ = nowUs + kOpeningWaitUs;
    return bytes;
}

void ProbeReader::CursorReport(int row, int column, std::uint64_t nowUs) {
    // Only the first report counts, since a non-zero column means one is already in.
    if (stage_ != Stage::Opening || row != kRow || result_.column != 0) return;
    result_.column = column;
    // The minimum can only shorten the wait: a report 1.9 s in leaves the end at 2 s, not 2.15 s.
    deadline_ = std::min(deadline_, nowUs + kRestWaitUs);
}

void ProbeReader::SecondaryAttributes(int type, int version) {
    if (stage_ != Stage::Opening) return;
    result_.secondaryType = type;
    result_.secondaryVersion = version;
}

void ProbeReader::Identity(std::string_view name, int revision) {
    // XTVERSION's text wins in either order: it is not replaced here, and ControlString overwrites
    // a name stored earlier.
    if (stage_ != Stage::Opening || !result_.version.empty()) return;
    result_.version = std::string(name.substr(0, kMaxVersion)) + "(" + std::to_string(revision) + ")";
}

void ProbeReader::ControlString(char introducer, std::string_view body) {
    if (stage_ == Stage::Opening && introducer == 'P') {
        if (body.starts_with(">|")) {
            result_.version = std::string(body.substr(2, kMaxVersion));
        } else if (body.starts_with("1$r") && body.ends_with(" q")) {
            // Cuts off the three leading and two trailing characters, so "1$r2 q" leaves "2". With
            // nothing between them the parse fails and the shape stays -1.
            const std::string_view number = body.substr(3, body.size() - 5);
            int shape = -1;
            const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), shape);
            if (error == std::errc{} && end == number.data() + number.size() && shape >= 0 && shape <= 6)
                result_.cursorShape = shape;
        }
        return;
    }
    if (introducer != ']') return;
    const auto answer = ReadPaletteAnswer(body);
    if (!answer) return;
    if (stage_ == Stage::Opening) {
        result_.palette[static_cast<std::size_t>(answer->index)] = std::string(answer->colour);
        // A repeated answer replaces the text and leaves the bit set, so only 16 different entries
        // make the palette complete.
        result_.paletteRead |= static_cast<std::uint16_t>(1u << answer->index);
    } else if (stage_ == Stage::Trial && answer->index == kTrialEntry) {
        // Compared as colours, not text: "#97a53c" may come back as "rgb:9797/a5a5/3c3c".
        trialReadBack_ = ColourOf(answer->colour) == ColourOf(trialColour_);
    }
}

void ProbeReader::DeviceAttributes(std::uint64_t nowUs) {
    if (stage_ == Stage::Opening) {
        result_.acknowledged = true;
        // The guard keeps the unsigned difference from wrapping if the clock reads earlier than
        // the opening.
        result_.roundTripUs = nowUs > openedAt_ ? nowUs - openedAt_ : 0;
        if (result_.paletteAnswered()) stage_ = Stage::OpeningDone;
        else End();
    } else if (stage_ == Stage::Trial) {
        // The query was sent ahead of this request, so a terminal that answers in turn has already
        // reported the colour by now.
        result_.paletteProof = trialReadBack_ ? PaletteProof::Takes : PaletteProof::Ignores;
        End();
    }
}

void ProbeReader::Tick(std::uint64_t nowUs) {
    if (nowUs < deadline_) return;
    // What was answered before the deadline stays in the result; only acknowledged remains false.
    if (stage_ == Stage::Opening) End();
    if (stage_ == Stage::Trial) {
        result_.paletteProof = PaletteProof::Ignores;
        End();
    }
}

std::string ProbeReader::TrialBytes(std::uint64_t nowUs, std::size_t bytesAhead) {
    if (stage_ != Stage::OpeningDone) return {};
    stage_ = Stage::Trial;
    // The bytes ahead of it take as long as the opening's did, byte for byte.
    const std::uint64_t reading = openingBytes_ > 0 ? bytesAhead * result_.roundTripUs / openingBytes_ : 0;
    // A 20 ms round trip gives 80 ms, raised to 250 ms; 150 ms gives 600 ms; 400 ms is capped at 1
    // s. The reading time is added after the bounds.
    deadline_ = nowUs + std::clamp(4 * result_.roundTripUs, kTrialWaitMinUs, kTrialWaitMaxUs) + reading;
    const std::string& before = result_.palette[kTrialEntry];
    const pc::Rgb was = ColourOf(before).value_or(pc::Rgb{});
    // Each mask is non-zero, so every component differs from the old one and an ignored setting
    // cannot read back as a match: cd0000 becomes #97a53c.
    trialColour_ = PaletteColourText({static_cast<std::uint8_t>(was.r ^ 0x5a), static_cast<std::uint8_t>(was.g ^ 0xa5),
                                      static_cast<std::uint8_t>(was.b ^ 0x3c)});
    trialReadBack_ = false;
    std::string bytes;
    AppendPaletteSetting(kTrialEntry, trialColour_, bytes);
    AppendPaletteQuery(kTrialEntry, bytes);
    // Restores the entry in the same batch, after the query, using the terminal's own wording, so
    // it does not depend on the trial being answered.
    AppendPaletteSetting(kTrialEntry, before, bytes);
    bytes += kPrimaryAttributes;
    return bytes;
}

// Reached through Finish as well, in which case paletteProof stays Untried.
void ProbeReader::End() {
    stage_ = Stage::Over;
    result_.over = true;
}

}  // namespace presenters::terminal
