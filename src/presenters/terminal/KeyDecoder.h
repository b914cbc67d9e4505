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
    // A control string the terminal sent (ESC P ... ST, ESC ] ... ST or BEL): `introducer`
    // is 'P' or ']', `body` what lies between. XTVERSION and palette answers come so.
    virtual void OnControlString(char /*introducer*/, std::string_view /*body*/) {}
};

class KeyDecoder {
public:
    // How long a lone Esc waits for the rest of a sequence.
    static constexpr std::uint64_t kEscTimeoutUs = 40'000;

    // Raw CP437 input (a bulletin-board caller) instead of UTF-8.
    void SetCp437(bool cp437) { cp437_ = cp437; }
    // While a cursor-position report is awaited, ESC [ 1 ; n R is taken as one rather than
    // as a modified F3.
    void ExpectCursorReport(bool expect) { expectReport_ = expect; }
    // While the terminal's answers to the start-up probe may still come, ESC P and ESC ]
    // begin a control string (a terminal's name, a palette entry) rather than Alt+P and an
    // Alt with no PC code: typed text that happened to follow one would be swallowed with it.
    void ExpectControlStrings(bool expect) { expectStrings_ = expect; }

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
    void TakeControlString(std::uint8_t byte, KeySink& sink);
    // The final byte of an escape sequence has come: the key or report it stands for.
    void Finish(std::uint8_t final, KeySink& sink);
    void Clear();

    bool cp437_ = false;
    bool expectReport_ = false;
    bool expectStrings_ = false;
    // Implementation state: the bytes of an unfinished sequence or UTF-8 character.
    std::uint8_t pending_[kMaxPending] = {};
    std::size_t pendingCount_ = 0;
    std::uint64_t pendingSince_ = 0;
    // The sequence outgrew pending_: the rest of it is swallowed up to its final byte.
    bool overflow_ = false;
    // Inside a control string, an ESC has come: ST if a backslash follows.
    bool stringEsc_ = false;
};

}  // namespace presenters::terminal
