// Turns the bytes a terminal sends into what the PC's keyboard BIOS would give: words of
// scan code (high byte) and character (low byte). Pure: no I/O, and time comes in as an
// argument, so a lone Esc becomes Esc when the caller says enough time has passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace presenters::terminal {

class KeySink {
public:
    virtual ~KeySink() = default;
    virtual void OnKey(std::uint16_t word) = 0;
    // Ctrl+C (byte 3): the PC's Ctrl+Break.
    virtual void OnBreak() = 0;
    // A cursor-position report (ESC [ row ; column R), 1-based.
    virtual void OnCursorReport(int row, int column) = 0;
    // Primary device attributes (ESC [ ? ... c): the answer that ends the probe and
    // acknowledges each frame.
    virtual void OnDeviceAttributes() {}
    // Secondary device attributes (ESC [ > type ; version ; ... c).
    virtual void OnSecondaryAttributes(int /*type*/, int /*version*/) {}
    // A control string the terminal sent (ESC P, ESC ], ESC _ or ESC ^, then the body, ended
    // by ST, BEL or the ESC of the next sequence): `introducer` is 'P', ']', '_' or '^'.
    // XTVERSION, DECRQSS and palette answers come so.
    virtual void OnControlString(char /*introducer*/, std::string_view /*body*/) {}
    // A terminal that names itself in its device attributes (SyncTERM's ESC [ = 67;84;101;
    // 114;109;revision c spells "CTerm"); OnDeviceAttributes follows, as for any DA answer.
    virtual void OnIdentity(std::string_view /*name*/, int /*revision*/) {}
    // A device status report (ESC [ n n, or ESC [ ? n ; ... n where `dec`): its first number.
    virtual void OnStatusReport(bool /*dec*/, int /*status*/) {}
    // A mode's state (DECRPM: ESC [ ? mode ; value $ y, or without the ? for an ANSI mode).
    virtual void OnModeReport(bool /*dec*/, int /*mode*/, int /*value*/) {}
};

class KeyDecoder {
public:
    // How long a lone Esc waits for the rest of a sequence.
    static constexpr std::uint64_t kEscTimeoutUs = 40'000;
    // How long a control string may fall silent before it counts as cut off, and how many
    // bytes it may hold at the most: past either, it is dropped and what follows is read
    // afresh, so a string that never ends takes no more than that of what is typed. A
    // terminal sends an answer in one write; a slow or congested line may stall it a while.
    static constexpr std::uint64_t kStringTimeoutUs = 250'000;
    static constexpr std::size_t kMaxStringLength = 4096;
    // The longest a string can be and still reach the sink; longer ones are swallowed whole.
    static constexpr std::size_t kMaxStringBody = 256;

    // Raw CP437 input (a bulletin-board caller) instead of UTF-8.
    void SetCp437(bool cp437) { cp437_ = cp437; }
    // While a cursor-position report is awaited, ESC [ 1 ; n R is taken as one rather than
    // as a modified F3. This is the one reply a key shares its bytes with: every other
    // report, and a cursor report for any other row, is known whenever it comes.
    void ExpectCursorReport(bool expect) { expectReport_ = expect; }
    // Control strings are known whenever they come, so this changes nothing any more; it is
    // kept for the callers that still say when the probe's answers are awaited.
    void ExpectControlStrings(bool /*expect*/) {}

    // `bytes` are what one read() gave: an LF or NUL straight after a CR within them is
    // taken as the rest of that Enter.
    void Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t nowUs, KeySink& sink);
    // Time has passed without input: ends a pending lone Esc once it is due.
    void Tick(std::uint64_t nowUs, KeySink& sink);
    // When Tick next has something to do; 0 when nothing is pending.
    std::uint64_t Deadline() const;

private:
    static constexpr std::size_t kMaxPending = 64;

    void Take(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink);
    void TakeFirst(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink);
    void TakeUtf8(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink);
    void TakeEscape(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink);
    void Hold(std::uint8_t byte, std::uint64_t nowUs);
    // The pending bytes will get no more: what they mean on their own, or nothing.
    void Abandon(KeySink& sink);
    // ESC and a string's introducer have come, and then `byte`: a string begins, or they
    // were a key.
    void TakeAfterIntroducer(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink);
    // The same after ESC P and any bytes held since: the start of a DCS answer, or Alt+P.
    void TakeAfterDcs(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink);
    void TakeString(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink);
    // The string is over: to the sink when `whole` and it fitted, else dropped.
    void EndString(bool whole, KeySink& sink);
    // The final byte of an escape sequence has come: the key or report it stands for.
    void Finish(std::uint8_t final, KeySink& sink);
    // ESC [ marker ... final: a report carrying a private marker, never a key.
    void FinishReport(std::uint8_t marker, std::uint8_t final, KeySink& sink);
    void Clear();

    bool cp437_ = false;
    bool expectReport_ = false;
    // Implementation state: the bytes of an unfinished sequence or UTF-8 character.
    std::uint8_t pending_[kMaxPending] = {};
    std::size_t pendingCount_ = 0;
    std::uint64_t pendingSince_ = 0;
    // The sequence outgrew pending_: the rest of it is swallowed up to its final byte.
    bool overflow_ = false;
    // The control string being read: its introducer (0 outside one), the start of its body,
    // its length so far, when its last byte came, and whether an ESC has just come (ST if a
    // backslash follows, else the end of the string and the start of what follows).
    char string_ = 0;
    char stringBody_[kMaxStringBody] = {};
    std::size_t stringLength_ = 0;
    std::uint64_t stringSince_ = 0;
    bool stringEsc_ = false;
};

}  // namespace presenters::terminal
