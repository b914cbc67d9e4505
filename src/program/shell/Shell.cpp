/*
 * Takes the program from the music prompt through the intro and the menu loop to the closing
 * screen, and ends the process instead of returning. MenuChoice carries each key from the read to
 * the code that acts on it, first for the prompt and then for the menu. The intro and the
 * information page finish faded to black, so the menu picture can replace theirs unseen before it
 * fades in.
 */
#include "program/shell/Shell.h"

#include "program/console/Console.h"
#include "program/console/IoResult.h"
#include "program/console/Runtime.h"
#include "program/forms/Forms.h"
#include "program/music/Music.h"
#include "program/screens/Fades.h"
#include "program/screens/Screens.h"

std::uint8_t MenuChoice;

namespace {

ZeroAtStart zeroMenuChoice(&MenuChoice, sizeof MenuChoice);

// 0FFh 2Eh 0FFh: a no-break space, a dot and a no-break space.
constexpr char kModuleFileName[] = "\xFF.\xFF";

constexpr std::uint8_t kEsc = 27;

enum class MenuAction { MemberForm, SiteForm, RequestForm, Information, Leave };

struct MenuKey {
    std::uint8_t key;  // after UpperCase
    MenuAction action;
};

// Tested in this order; any other byte puts the menu up again.
constexpr MenuKey kMenuKeys[] = {
    {'1', MenuAction::MemberForm},  {'2', MenuAction::SiteForm}, {'3', MenuAction::RequestForm},
    {'4', MenuAction::Information}, {'X', MenuAction::Leave},    {'Q', MenuAction::Leave},
    {kEsc, MenuAction::Leave},
};

// The step waits of the shell's fades, in milliseconds.
constexpr std::uint8_t kIntroFadeOut = 3;
constexpr std::uint8_t kMenuFadeIn = 3;
constexpr std::uint8_t kInfoEntryFadeOut = 5;
constexpr std::uint8_t kInfoFadeIn = 3;
constexpr std::uint8_t kInfoLeaveFadeOut = 3;
constexpr std::uint8_t kClosingFadeIn = 12;

[[noreturn]] void RunClosingSequence() {
    ClearScreen();
    HideCursor();
    ShowScreen(ClosingScreen);
    FadeIn(kClosingFadeIn);
    ShowCursor();
    // The music plays on under the closing fade, which takes at least 64 x 12 = 768 ms, and has to
    // be stopped before the program ends.
    StopModule();
    EndProgram(0);
}

// True when the key ends the run.
bool ActOnMenuChoice() {
    // Keys arrive upper-cased, so "x" matches 'X'. A byte missing from the table falls out of the
    // loop and returns false, which makes RunShell draw the menu again.
    for (const MenuKey& entry : kMenuKeys) {
        if (entry.key != MenuChoice) continue;
        switch (entry.action) {
        case MenuAction::MemberForm: RunMemberForm(); return false;
        case MenuAction::SiteForm: RunSiteForm(); return false;
        case MenuAction::RequestForm: RunRequestForm(); return false;
        case MenuAction::Information: ShowInfo(); return false;
        case MenuAction::Leave: return true;
        }
    }
    return false;
}

}  // namespace

void RunShell() {
    StartRuntime();
    StartConsole();
    SetTextColor(7);
    SetTextBackground(0);
    ClearScreen();
    ShowScreen(MusicPromptScreen);
    PlaceCursor(46, 5);
    MenuChoice = UpperCase(ReadKeyByte());
    ConsoleWrite(MenuChoice);
    CheckIoResult();
    if (MenuChoice == 'Y') PlayModule(ShortString(std::string_view(kModuleFileName, 3)));
    ShowIntro();
    for (;;) {
        ShowMenu();
        MenuChoice = UpperCase(ReadKeyByte());
        if (ActOnMenuChoice()) break;
    }
    RunClosingSequence();
}

void ShowIntro() {
    HideCursor();
    // The palette is captured while the screen is still at full brightness. Taken after a fade, it
    // would hold darkened values, and every later fade scales from this copy.
    SavePalette();
    ShowScreen(IntroScreen);
    ReadKeyByte();
    FadeOut(kIntroFadeOut);
}

void ShowMenu() {
    // Forms turn the cursor on and leave it on, so it is hidden again on each return to the menu.
    HideCursor();
    ShowScreen(MenuScreen);
    FadeIn(kMenuFadeIn);
}

void ShowInfo() {
    FadeOut(kInfoEntryFadeOut);
    HideCursor();
    ShowScreen(InfoScreen);
    FadeIn(kInfoFadeIn);
    ReadKeyByte();
    FadeOut(kInfoLeaveFadeOut);
}
