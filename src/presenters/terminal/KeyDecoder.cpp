#include "presenters/terminal/KeyDecoder.h"

#include <string_view>

#include "pc/Cp437.h"
#include "pc/KeyWords.h"
#include "pc/Utf8.h"
#include "presenters/terminal/KeySequences.h"

namespace presenters::terminal {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kDel = 0x7F;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr int kLetterO = 'o' - 'a';

// An escape sequence: ESC, an introducer, parameter and intermediate bytes 20h-3Fh, and a
// final byte 40h-7Eh.
bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameterOrIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsLetter(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
// ESC P (DCS), ESC ] (OSC), ESC _ (APC) and ESC ^ (PM) begin the strings a terminal answers
// with; ST (ESC \), BEL, or the ESC of the next sequence ends one. Keys typed over a slow
// line come bunched, so Alt+P and what follows it must stay keys: ESC P begins a string only
// with the start of a DCS answer a terminal sends (DECRQSS 1$r or 0$r, XTGETTCAP 1+r or 0+r,
// XTVERSION >|, DECRPTUI !|), ESC ] only with a digit (every OSC answer is numbered). Alt+_
// and Alt+^ are no PC keys: any text after them begins a string. What remains alike is Alt+]
// and a digit, or Alt+P and one of those starts, typed at once.
constexpr std::uint8_t kBell = 0x07;
// CAN and SUB cancel a string, as they do on a VT.
constexpr std::uint8_t kCancel = 0x18, kSubstitute = 0x1A;
bool IsStringIntroducer(std::uint8_t b) { return b == 'P' || b == ']' || b == '_' || b == '^'; }
bool BeginsString(std::uint8_t introducer, std::uint8_t b) {
    if (introducer == ']') return b >= '0' && b <= '9';
    return b >= 0x20 && b <= 0x7E;
}
constexpr std::string_view kDcsAnswerStarts[] = {"1$r", "0$r", "1+r", "0+r", ">|", "!|"};
// 0: no DCS answer starts so; 1: one may; 2: one does.
int DcsAnswerStart(std::string_view start) {
    int best = 0;
    for (const std::string_view form : kDcsAnswerStarts) {
        if (form == start) return 2;
        if (form.substr(0, start.size()) == start) best = 1;
    }
    return best;
}

void Key(KeySink& sink, std::uint8_t scan, std::uint8_t character) {
    sink.OnKey(static_cast<std::uint16_t>(scan << 8 | character));
}

// Parameters of a sequence: numbers separated by ';'. Anything else in the parameter bytes
// (a private marker, a sub-parameter, an intermediate) is no key this decoder knows.
struct Parameters {
    static constexpr std::size_t kMax = 4;
    int value[kMax] = {};
    std::size_t count = 0;
};

bool Parse(const std::uint8_t* bytes, std::size_t count, Parameters& p) {
    if (count == 0) return true;
    p.count = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == ';') {
            if (p.count == Parameters::kMax) return false;
            ++p.count;
        } else if (b >= '0' && b <= '9') {
            int& v = p.value[p.count - 1];
            if (v < 100'000) v = v * 10 + (b - '0');  // saturates: no sane key or row is longer
        } else {
            return false;
        }
    }
    return true;
}

// The xterm modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4 (and Meta 8, which the PC
// lacks); 0 where the PC has no word for the key so held.
std::uint16_t WordFor(const KeySequence& key, int modifier) {
    if (modifier < 1 || modifier > 8) return 0;
    const int bits = modifier - 1;
    pc::Modifiers m{(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
    if (key.shifted) {
        if (bits != 0) return 0;
        m.shift = true;
    }
    return pc::WordFor(key.key, m);
}

// The words the PC's keyboard gives for the key presses a terminal sends as one byte: a named
// key, or a character with Ctrl held.
std::uint16_t WordOf(pc::NamedKey key) {
    pc::KeyPress press;
    press.named = key;
    return pc::TranslateKeyPress(press).word;
}
std::uint16_t CtrlWordOf(char32_t character) {
    pc::KeyPress press;
    press.character = character;
    press.modifiers.ctrl = true;
    return pc::TranslateKeyPress(press).word;
}

void LetterWithAlt(KeySink& sink, int letter) {
    sink.OnKey(static_cast<std::uint16_t>(pc::kLetterScanCodes[static_cast<std::size_t>(letter)] << 8));
}

}  // namespace

void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t nowUs, KeySink& sink) {
    // An Esc whose time ran out before these bytes came is a lone Esc, even if nobody ticked.
    Tick(nowUs, sink);
    for (std::size_t i = 0; i < count; ++i) {
        // Telnet clients and raw TCP doors send Enter as CR LF or CR NUL, in one write that
        // comes in as one read. The LF or NUL is part of that Enter; on its own it is a key.
        if (i > 0 && bytes[i - 1] == kCarriageReturn && (bytes[i] == kLineFeed || bytes[i] == 0)) continue;
        Take(bytes[i], nowUs, sink);
    }
}

void KeyDecoder::Tick(std::uint64_t nowUs, KeySink& sink) {
    const std::uint64_t deadline = Deadline();
    if (deadline == 0 || nowUs < deadline) return;
    // A string ended by a bare ESC with nothing after it is whole; one that fell silent is
    // cut off.
    if (string_ != 0) EndString(stringEsc_, sink);
    else Abandon(sink);
}

std::uint64_t KeyDecoder::Deadline() const {
    if (string_ != 0) return stringSince_ + kStringTimeoutUs;
    return pendingCount_ == 0 ? 0 : pendingSince_ + kEscTimeoutUs;
}

void KeyDecoder::Take(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink) {
    if (string_ != 0) TakeString(byte, nowUs, sink);
    else if (pendingCount_ == 0) TakeFirst(byte, nowUs, sink);
    else if (pending_[0] == kEsc && pendingCount_ >= 2 && pending_[1] == 'P') TakeAfterDcs(byte, nowUs, sink);
    else if (pending_[0] == kEsc && pendingCount_ == 2 && IsStringIntroducer(pending_[1])) TakeAfterIntroducer(byte, nowUs, sink);
    else if (pending_[0] == kEsc) TakeEscape(byte, nowUs, sink);
    else TakeUtf8(byte, nowUs, sink);
}

void KeyDecoder::TakeFirst(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink) {
    switch (byte) {
    case kEsc: Hold(byte, nowUs); return;
    case kCtrlC: sink.OnBreak(); return;
    // A terminal sends DEL or BS for the Backspace key, and NUL for Ctrl+@ (Ctrl+2): the
    // words are the PC keyboard's, which the other presenters give for the same keys.
    case kDel:
    case kBackspace: sink.OnKey(WordOf(pc::NamedKey::Backspace)); return;
    case 0: sink.OnKey(CtrlWordOf(U'@')); return;
    default: break;
    }
    if (byte < 0x80 || cp437_) {
        Key(sink, 0, byte);
        return;
    }
    // A stray continuation byte or an impossible lead is dropped on its own.
    if (pc::Utf8Length(byte) != 0) Hold(byte, nowUs);
}

void KeyDecoder::TakeUtf8(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink) {
    if (!pc::Utf8Continues(pending_[0], pendingCount_, byte)) {
        // The character broke off: it is dropped, and this byte begins anew.
        Clear();
        TakeFirst(byte, nowUs, sink);
        return;
    }
    Hold(byte, nowUs);
    if (pendingCount_ < pc::Utf8Length(pending_[0])) return;
    const int cp437 = pc::UnicodeToCp437(pc::Utf8Decode(pending_, pendingCount_));
    Clear();
    if (cp437 >= 0) Key(sink, 0, static_cast<std::uint8_t>(cp437));
}

void KeyDecoder::TakeEscape(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink) {
    if (pendingCount_ == 1) {
        if (byte == '[' || byte == 'O' || IsStringIntroducer(byte)) {
            Hold(byte, nowUs);
        } else if (IsLetter(byte)) {
            Clear();
            LetterWithAlt(sink, (byte | 0x20) - 'a');
        } else if (byte >= 0x20 && byte <= 0x7E) {
            Clear();  // Alt with a key the PC has no Alt code for
        } else {
            // Esc then a control byte (another Esc included) or text: the Esc stood alone.
            Abandon(sink);
            TakeFirst(byte, nowUs, sink);
        }
        return;
    }
    // The Linux console's function keys put a second '[' straight after the first.
    if (pendingCount_ == 2 && pending_[1] == '[' && byte == '[') {
        Hold(byte, nowUs);
        return;
    }
    if (IsFinal(byte)) {
        Finish(byte, sink);
    } else if (IsParameterOrIntermediate(byte)) {
        if (pendingCount_ < kMaxPending) {
            Hold(byte, nowUs);
        } else {
            overflow_ = true;
            pendingSince_ = nowUs;
        }
    } else {
        // Bytes no sequence holds: the sequence so far is dropped and this byte begins anew.
        Abandon(sink);
        TakeFirst(byte, nowUs, sink);
    }
}

void KeyDecoder::TakeAfterIntroducer(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink) {
    const std::uint8_t introducer = pending_[1];
    if (BeginsString(introducer, byte)) {
        Clear();
        string_ = static_cast<char>(introducer);
        stringLength_ = 0;
        stringSince_ = nowUs;
        TakeString(byte, nowUs, sink);
        return;
    }
    // No string: Alt+P (the others are no key), and this byte begins anew.
    Abandon(sink);
    TakeFirst(byte, nowUs, sink);
}

void KeyDecoder::TakeAfterDcs(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink) {
    char start[4] = {};
    const std::size_t held = pendingCount_ - 2;
    // Only a prefix of a known start is ever held; said here as well, for the optimiser
    // that cannot see it.
    if (held >= sizeof start) {
        Abandon(sink);
        TakeFirst(byte, nowUs, sink);
        return;
    }
    for (std::size_t i = 0; i < held; ++i) start[i] = static_cast<char>(pending_[2 + i]);
    start[held] = static_cast<char>(byte);
    switch (DcsAnswerStart(std::string_view(start, held + 1))) {
    case 2:
        Clear();
        string_ = 'P';
        stringLength_ = 0;
        stringSince_ = nowUs;
        for (std::size_t i = 0; i <= held; ++i) TakeString(static_cast<std::uint8_t>(start[i]), nowUs, sink);
        return;
    case 1: Hold(byte, nowUs); return;
    default:
        // Alt+P, and what came after it is typed afresh.
        Abandon(sink);
        TakeFirst(byte, nowUs, sink);
        return;
    }
}

void KeyDecoder::TakeString(std::uint8_t byte, std::uint64_t nowUs, KeySink& sink) {
    stringSince_ = nowUs;
    if (stringEsc_) {
        stringEsc_ = false;
        if (byte == '\\') {
            EndString(true, sink);
            return;
        }
        // A bare ESC ended the string, as rxvt-unicode ends its answers, and it begins the
        // sequence that follows; another ESC begins it itself.
        EndString(true, sink);
        Hold(kEsc, nowUs);
        if (byte != kEsc) TakeEscape(byte, nowUs, sink);
        return;
    }
    switch (byte) {
    case kEsc: stringEsc_ = true; return;
    case kBell: EndString(true, sink); return;
    // Ctrl+C is the user's, never a terminal's: it breaks, and the string goes on.
    case kCtrlC: sink.OnBreak(); return;
    case kCancel:
    case kSubstitute: EndString(false, sink); return;
    default: break;
    }
    if (byte < 0x20) return;  // other controls inside a string mean nothing
    if (stringLength_ < kMaxStringBody) stringBody_[stringLength_] = static_cast<char>(byte);
    if (++stringLength_ == kMaxStringLength) EndString(false, sink);
}

void KeyDecoder::EndString(bool whole, KeySink& sink) {
    const char introducer = string_;
    const std::size_t length = stringLength_;
    string_ = 0;
    stringLength_ = 0;
    stringEsc_ = false;
    if (whole && length <= kMaxStringBody) sink.OnControlString(introducer, std::string_view(stringBody_, length));
}

void KeyDecoder::Hold(std::uint8_t byte, std::uint64_t nowUs) {
    pending_[pendingCount_++] = byte;
    pendingSince_ = nowUs;
}

void KeyDecoder::Abandon(KeySink& sink) {
    const bool loneEsc = pendingCount_ == 1 && pending_[0] == kEsc;
    // ESC O is also how a terminal sends Alt+O when no SS3 key follows.
    const bool altO = pendingCount_ == 2 && pending_[0] == kEsc && pending_[1] == 'O' && !overflow_;
    // And ESC P is Alt+P when no control string follows; what came after it, the start of a
    // DCS answer that broke off, is typed afresh.
    const bool altP = pendingCount_ >= 2 && pending_[0] == kEsc && pending_[1] == 'P' && !overflow_;
    std::uint8_t after[kMaxPending];
    const std::size_t afterCount = altP ? pendingCount_ - 2 : 0;
    for (std::size_t i = 0; i < afterCount; ++i) after[i] = pending_[2 + i];
    const std::uint64_t since = pendingSince_;
    Clear();
    if (altP) {
        LetterWithAlt(sink, 'p' - 'a');
        for (std::size_t i = 0; i < afterCount; ++i) Take(after[i], since, sink);
        return;
    }
    if (loneEsc) sink.OnKey(WordOf(pc::NamedKey::Escape));
    else if (altO) LetterWithAlt(sink, kLetterO);
    else if (altP) LetterWithAlt(sink, 'p' - 'a');
}

void KeyDecoder::FinishReport(std::uint8_t marker, std::uint8_t final, KeySink& sink) {
    // The first numbers; a terminal may list many more, and a report cut short by the length
    // held still says what it is.
    constexpr std::size_t kMax = 8;
    int numbers[kMax] = {};
    std::size_t count = 1;
    bool dollar = false;
    for (std::size_t i = marker != 0 ? 3 : 2; i < pendingCount_; ++i) {
        const std::uint8_t b = pending_[i];
        if (b == ';') {
            ++count;
        } else if (b >= '0' && b <= '9') {
            if (count > kMax) continue;
            int& v = numbers[count - 1];
            if (v < 100'000) v = v * 10 + (b - '0');
        } else if (b == '$') {
            dollar = true;
        }
    }
    Clear();
    const bool dec = marker == '?';
    switch (final) {
    case 'c':
        if (marker == '?') {
            sink.OnDeviceAttributes();
        } else if (marker == '>') {
            sink.OnSecondaryAttributes(numbers[0], numbers[1]);
        } else if (marker == '=' && count >= 6 && numbers[0] == 'C' && numbers[1] == 'T' && numbers[2] == 'e' &&
                   numbers[3] == 'r' && numbers[4] == 'm') {
            // SyncTERM spells its emulation's name in its attributes, then its revision.
            sink.OnIdentity("CTerm", numbers[5]);
            sink.OnDeviceAttributes();
        }
        return;
    case 'R':
        if (dec && count >= 2) sink.OnCursorReport(numbers[0], numbers[1]);  // DECXCPR
        return;
    case 'n':
        if (marker == 0 || dec) sink.OnStatusReport(dec, numbers[0]);
        return;
    case 'y':
        if (dollar && (marker == 0 || dec) && count >= 2) sink.OnModeReport(dec, numbers[0], numbers[1]);
        return;
    default: return;
    }
}

void KeyDecoder::Finish(std::uint8_t final, KeySink& sink) {
    const bool overflowed = overflow_;
    const std::uint8_t introducer = pending_[1];
    const bool linuxKey = pendingCount_ == 3 && introducer == '[' && pending_[2] == '[';
    // A private marker (ESC [ ? ..., ESC [ > ..., ESC [ = ...), a status report (n) or a mode
    // report (y): what a terminal answers with, never a key.
    const std::uint8_t marker = pendingCount_ > 2 && pending_[2] >= '<' && pending_[2] <= '?' ? pending_[2] : 0;
    if (introducer == '[' && (marker != 0 || final == 'n' || final == 'y')) {
        if (overflowed && marker == 0) {
            Clear();
            return;
        }
        FinishReport(marker, final, sink);
        return;
    }
    Parameters p;
    const bool parsed = linuxKey || Parse(pending_ + 2, pendingCount_ - 2, p);
    Clear();
    if (overflowed || !parsed) return;

    if (introducer == '[' && final == 'R' && p.count == 2) {
        // ESC [ 1 ; m R is both xterm's modified F3 and a report of the cursor on row 1; a
        // report is only taken for row 1 while one is awaited.
        if (expectReport_ || p.value[0] != 1) {
            sink.OnCursorReport(p.value[0], p.value[1]);
            return;
        }
    }

    KeyForm form;
    int number = 0;
    int modifier = 1;
    if (linuxKey) {
        form = KeyForm::Linux;
    } else if (introducer == 'O') {
        form = KeyForm::Ss3;
        // Older terminals put the modifier alone before the final, xterm after a 1.
        if (p.count == 1) modifier = p.value[0];
        else if (p.count == 2 && p.value[0] == 1) modifier = p.value[1];
        else if (p.count != 0) return;
    } else if (final == '~') {
        form = KeyForm::Tilde;
        if (p.count == 0 || p.count > 2) return;
        number = p.value[0];
        if (p.count == 2) modifier = p.value[1];
    } else {
        form = KeyForm::Csi;
        if (p.count == 2 && p.value[0] == 1) modifier = p.value[1];
        else if (p.count != 0) return;
    }
    const KeySequence* key = FindKeySequence(form, final, number);
    if (key == nullptr) return;
    if (const std::uint16_t word = WordFor(*key, modifier); word != 0) sink.OnKey(word);
}

void KeyDecoder::Clear() {
    pendingCount_ = 0;
    overflow_ = false;
}

}  // namespace presenters::terminal
