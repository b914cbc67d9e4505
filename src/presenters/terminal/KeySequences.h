// The escape sequences terminals send for the keys the PC has, each as the PC's named key it
// stands for. Kept as data so a new terminal's dialect is a new row; the words the PC gives
// for the keys are the kit's (pc/KeyWords.h), the same for every presenter.
#pragma once

#include <cstdint>

#include "pc/KeyWords.h"

namespace presenters::terminal {

enum class KeyForm : std::uint8_t {
    Csi,    // ESC [ final, or ESC [ 1 ; modifier final
    Ss3,    // ESC O final, or ESC O modifier final
    Tilde,  // ESC [ number ~, or ESC [ number ; modifier ~
    Linux,  // ESC [ [ final: the Linux console's F1-F5
};

// One key as a terminal sends it. A `shifted` row is a key that some terminals send for
// Shift with another key (rxvt's F13 for Shift+F3), and takes no further modifier.
struct KeySequence {
    KeyForm form;
    std::uint8_t final;   // the final byte; '~' for the Tilde form
    std::uint8_t number;  // the Tilde form's number
    pc::NamedKey key;
    bool shifted = false;
};

inline constexpr KeySequence kKeySequences[] = {
    // Cursor keys: xterm's normal (CSI) and application (SS3) modes, and the ANSI-BBS set.
    {KeyForm::Csi, 'A', 0, pc::NamedKey::Up},
    {KeyForm::Csi, 'B', 0, pc::NamedKey::Down},
    {KeyForm::Csi, 'C', 0, pc::NamedKey::Right},
    {KeyForm::Csi, 'D', 0, pc::NamedKey::Left},
    {KeyForm::Csi, 'H', 0, pc::NamedKey::Home},
    {KeyForm::Csi, 'F', 0, pc::NamedKey::End},
    {KeyForm::Ss3, 'A', 0, pc::NamedKey::Up},
    {KeyForm::Ss3, 'B', 0, pc::NamedKey::Down},
    {KeyForm::Ss3, 'C', 0, pc::NamedKey::Right},
    {KeyForm::Ss3, 'D', 0, pc::NamedKey::Left},
    {KeyForm::Ss3, 'H', 0, pc::NamedKey::Home},
    {KeyForm::Ss3, 'F', 0, pc::NamedKey::End},
    // ANSI-BBS clients (SyncTERM and its kin) send these for End, Ins, PgUp and PgDn.
    {KeyForm::Csi, 'K', 0, pc::NamedKey::End},
    {KeyForm::Csi, '@', 0, pc::NamedKey::Insert},
    {KeyForm::Csi, 'V', 0, pc::NamedKey::PageUp},
    {KeyForm::Csi, 'U', 0, pc::NamedKey::PageDown},
    {KeyForm::Csi, 'Z', 0, pc::NamedKey::Tab, true},  // back-tab: Shift+Tab
    // F1-F4: xterm sends SS3 P-S bare and CSI 1 ; m P-S with a modifier.
    {KeyForm::Ss3, 'P', 0, pc::NamedKey::F1},
    {KeyForm::Ss3, 'Q', 0, pc::NamedKey::F2},
    {KeyForm::Ss3, 'R', 0, pc::NamedKey::F3},
    {KeyForm::Ss3, 'S', 0, pc::NamedKey::F4},
    {KeyForm::Ss3, 't', 0, pc::NamedKey::F5},  // SyncTERM's F5
    {KeyForm::Csi, 'P', 0, pc::NamedKey::F1},
    {KeyForm::Csi, 'Q', 0, pc::NamedKey::F2},
    {KeyForm::Csi, 'R', 0, pc::NamedKey::F3},
    {KeyForm::Csi, 'S', 0, pc::NamedKey::F4},
    // The Linux console's F1-F5.
    {KeyForm::Linux, 'A', 0, pc::NamedKey::F1},
    {KeyForm::Linux, 'B', 0, pc::NamedKey::F2},
    {KeyForm::Linux, 'C', 0, pc::NamedKey::F3},
    {KeyForm::Linux, 'D', 0, pc::NamedKey::F4},
    {KeyForm::Linux, 'E', 0, pc::NamedKey::F5},
    // The VT220 editing keypad (1 and 4 on the Linux console, 7 and 8 on rxvt).
    {KeyForm::Tilde, '~', 1, pc::NamedKey::Home},
    {KeyForm::Tilde, '~', 7, pc::NamedKey::Home},
    {KeyForm::Tilde, '~', 4, pc::NamedKey::End},
    {KeyForm::Tilde, '~', 8, pc::NamedKey::End},
    {KeyForm::Tilde, '~', 2, pc::NamedKey::Insert},
    {KeyForm::Tilde, '~', 3, pc::NamedKey::Delete},
    {KeyForm::Tilde, '~', 5, pc::NamedKey::PageUp},
    {KeyForm::Tilde, '~', 6, pc::NamedKey::PageDown},
    // The VT220 function keys; the numbers skip 16 and 22 as the VT220 did.
    {KeyForm::Tilde, '~', 11, pc::NamedKey::F1},
    {KeyForm::Tilde, '~', 12, pc::NamedKey::F2},
    {KeyForm::Tilde, '~', 13, pc::NamedKey::F3},
    {KeyForm::Tilde, '~', 14, pc::NamedKey::F4},
    {KeyForm::Tilde, '~', 15, pc::NamedKey::F5},
    {KeyForm::Tilde, '~', 17, pc::NamedKey::F6},
    {KeyForm::Tilde, '~', 18, pc::NamedKey::F7},
    {KeyForm::Tilde, '~', 19, pc::NamedKey::F8},
    {KeyForm::Tilde, '~', 20, pc::NamedKey::F9},
    {KeyForm::Tilde, '~', 21, pc::NamedKey::F10},
    {KeyForm::Tilde, '~', 23, pc::NamedKey::F11},
    {KeyForm::Tilde, '~', 24, pc::NamedKey::F12},
    // The Linux console and rxvt send Shift+Fn as F(n+10), so F13-F20 are Shift+F3-F10
    // (Shift+F1 and F2 are F11 and F12 there, which F11 and F12 themselves win).
    {KeyForm::Tilde, '~', 25, pc::NamedKey::F3, true},
    {KeyForm::Tilde, '~', 26, pc::NamedKey::F4, true},
    {KeyForm::Tilde, '~', 28, pc::NamedKey::F5, true},
    {KeyForm::Tilde, '~', 29, pc::NamedKey::F6, true},
    {KeyForm::Tilde, '~', 31, pc::NamedKey::F7, true},
    {KeyForm::Tilde, '~', 32, pc::NamedKey::F8, true},
    {KeyForm::Tilde, '~', 33, pc::NamedKey::F9, true},
    {KeyForm::Tilde, '~', 34, pc::NamedKey::F10, true},
};

// The row for a key as a terminal sends it (the number counts for the Tilde form only), or
// null for a sequence no PC key sends.
constexpr const KeySequence* FindKeySequence(KeyForm form, std::uint8_t final, int number) {
    for (const KeySequence& key : kKeySequences) {
        if (key.form == form && key.final == final && (form != KeyForm::Tilde || key.number == number)) return &key;
    }
    return nullptr;
}

}  // namespace presenters::terminal
