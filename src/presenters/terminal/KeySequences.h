// The escape sequences terminals send for the keys the PC has, and the scan codes the PC's
// keyboard BIOS gives for those keys. Kept as data so a new terminal's dialect is a new row;
// the backends that get named keys (a browser's, a desktop window's) find their scan codes
// through the row of the sequence xterm sends for the key.
//
// The PC's extended keys (character 0, scan code in the high byte):
//   47h Home  48h Up    49h PgUp  4Bh Left  4Dh Right  4Fh End  50h Down  51h PgDn
//   52h Ins   53h Del   3Bh-44h F1-F10   85h F11  86h F12
//   54h-5Dh Shift+F1-F10   5Eh-67h Ctrl+F1-F10   68h-71h Alt+F1-F10
//   73h Ctrl+Left  74h Ctrl+Right  75h Ctrl+End  76h Ctrl+PgDn  77h Ctrl+Home  84h Ctrl+PgUp
//   87h/88h Shift+F11/F12   89h/8Ah Ctrl+F11/F12   8Bh/8Ch Alt+F11/F12   0Fh Shift+Tab
#pragma once

#include <array>
#include <cstdint>

namespace pc {

enum class KeyForm : std::uint8_t {
    Csi,    // ESC [ final, or ESC [ 1 ; modifier final
    Ss3,    // ESC O final, or ESC O modifier final
    Tilde,  // ESC [ number ~, or ESC [ number ; modifier ~
    Linux,  // ESC [ [ final: the Linux console's F1-F5
};

// One key as a terminal sends it, with the scan code for each modifier the PC can report for
// it; 0 where the PC has no code for that combination, and the key is dropped.
struct KeySequence {
    KeyForm form;
    std::uint8_t final;   // the final byte; '~' for the Tilde form
    std::uint8_t number;  // the Tilde form's number
    std::uint8_t plain, shift, ctrl, alt;
};

inline constexpr KeySequence kKeySequences[] = {
    // Cursor keys: xterm's normal (CSI) and application (SS3) modes, and the ANSI-BBS set.
    {KeyForm::Csi, 'A', 0, 72, 0, 0, 0},
    {KeyForm::Csi, 'B', 0, 80, 0, 0, 0},
    {KeyForm::Csi, 'C', 0, 77, 0, 116, 0},
    {KeyForm::Csi, 'D', 0, 75, 0, 115, 0},
    {KeyForm::Csi, 'H', 0, 71, 0, 119, 0},
    {KeyForm::Csi, 'F', 0, 79, 0, 117, 0},
    {KeyForm::Ss3, 'A', 0, 72, 0, 0, 0},
    {KeyForm::Ss3, 'B', 0, 80, 0, 0, 0},
    {KeyForm::Ss3, 'C', 0, 77, 0, 116, 0},
    {KeyForm::Ss3, 'D', 0, 75, 0, 115, 0},
    {KeyForm::Ss3, 'H', 0, 71, 0, 119, 0},
    {KeyForm::Ss3, 'F', 0, 79, 0, 117, 0},
    // ANSI-BBS clients (SyncTERM and its kin) send these for End, Ins, PgUp and PgDn.
    {KeyForm::Csi, 'K', 0, 79, 0, 0, 0},
    {KeyForm::Csi, '@', 0, 82, 0, 0, 0},
    {KeyForm::Csi, 'V', 0, 73, 0, 0, 0},
    {KeyForm::Csi, 'U', 0, 81, 0, 0, 0},
    {KeyForm::Csi, 'Z', 0, 15, 0, 0, 0},  // back-tab: Shift+Tab
    // F1-F4: xterm sends SS3 P-S bare and CSI 1 ; m P-S with a modifier.
    {KeyForm::Ss3, 'P', 0, 59, 84, 94, 104},
    {KeyForm::Ss3, 'Q', 0, 60, 85, 95, 105},
    {KeyForm::Ss3, 'R', 0, 61, 86, 96, 106},
    {KeyForm::Ss3, 'S', 0, 62, 87, 97, 107},
    {KeyForm::Ss3, 't', 0, 63, 0, 0, 0},  // SyncTERM's F5
    {KeyForm::Csi, 'P', 0, 59, 84, 94, 104},
    {KeyForm::Csi, 'Q', 0, 60, 85, 95, 105},
    {KeyForm::Csi, 'R', 0, 61, 86, 96, 106},
    {KeyForm::Csi, 'S', 0, 62, 87, 97, 107},
    // The Linux console's F1-F5.
    {KeyForm::Linux, 'A', 0, 59, 0, 0, 0},
    {KeyForm::Linux, 'B', 0, 60, 0, 0, 0},
    {KeyForm::Linux, 'C', 0, 61, 0, 0, 0},
    {KeyForm::Linux, 'D', 0, 62, 0, 0, 0},
    {KeyForm::Linux, 'E', 0, 63, 0, 0, 0},
    // The VT220 editing keypad (1 and 4 on the Linux console, 7 and 8 on rxvt).
    {KeyForm::Tilde, '~', 1, 71, 0, 119, 0},
    {KeyForm::Tilde, '~', 7, 71, 0, 119, 0},
    {KeyForm::Tilde, '~', 4, 79, 0, 117, 0},
    {KeyForm::Tilde, '~', 8, 79, 0, 117, 0},
    {KeyForm::Tilde, '~', 2, 82, 0, 0, 0},
    {KeyForm::Tilde, '~', 3, 83, 0, 0, 0},
    {KeyForm::Tilde, '~', 5, 73, 0, 132, 0},
    {KeyForm::Tilde, '~', 6, 81, 0, 118, 0},
    // The VT220 function keys; the numbers skip 16 and 22 as the VT220 did.
    {KeyForm::Tilde, '~', 11, 59, 84, 94, 104},
    {KeyForm::Tilde, '~', 12, 60, 85, 95, 105},
    {KeyForm::Tilde, '~', 13, 61, 86, 96, 106},
    {KeyForm::Tilde, '~', 14, 62, 87, 97, 107},
    {KeyForm::Tilde, '~', 15, 63, 88, 98, 108},
    {KeyForm::Tilde, '~', 17, 64, 89, 99, 109},
    {KeyForm::Tilde, '~', 18, 65, 90, 100, 110},
    {KeyForm::Tilde, '~', 19, 66, 91, 101, 111},
    {KeyForm::Tilde, '~', 20, 67, 92, 102, 112},
    {KeyForm::Tilde, '~', 21, 68, 93, 103, 113},
    {KeyForm::Tilde, '~', 23, 133, 135, 137, 139},
    {KeyForm::Tilde, '~', 24, 134, 136, 138, 140},
    // The Linux console and rxvt send Shift+Fn as F(n+10), so F13-F20 are Shift+F3-F10
    // (Shift+F1 and F2 are F11 and F12 there, which F11 and F12 themselves win).
    {KeyForm::Tilde, '~', 25, 86, 0, 0, 0},
    {KeyForm::Tilde, '~', 26, 87, 0, 0, 0},
    {KeyForm::Tilde, '~', 28, 88, 0, 0, 0},
    {KeyForm::Tilde, '~', 29, 89, 0, 0, 0},
    {KeyForm::Tilde, '~', 31, 90, 0, 0, 0},
    {KeyForm::Tilde, '~', 32, 91, 0, 0, 0},
    {KeyForm::Tilde, '~', 33, 92, 0, 0, 0},
    {KeyForm::Tilde, '~', 34, 93, 0, 0, 0},
};

// Alt+letter: the scan code of the letter's key on the PC's keyboard, a-z. The codes follow
// the key rows: Q-P 10h-19h, A-L 1Eh-26h, Z-M 2Ch-32h.
inline constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

// The row for a key as a terminal sends it (the number counts for the Tilde form only), or
// null for a sequence no PC key sends.
constexpr const KeySequence* FindKeySequence(KeyForm form, std::uint8_t final, int number) {
    for (const KeySequence& key : kKeySequences) {
        if (key.form == form && key.final == final && (form != KeyForm::Tilde || key.number == number)) return &key;
    }
    return nullptr;
}

// The scan code a key's row gives with the modifiers held, 0 where the PC has none: it has a
// code for one modifier at a time only.
constexpr std::uint8_t ScanCodeWith(const KeySequence& key, bool shift, bool ctrl, bool alt) {
    if (shift + ctrl + alt > 1) return 0;
    return shift ? key.shift : ctrl ? key.ctrl : alt ? key.alt : key.plain;
}

}  // namespace pc
