// zyphgen on a terminal: the PC, presented by the terminal backend, with the module player
// driver resident and the speaker heard through the same audio output.
#include "pc/Machine.h"
#include "pc/sound/SoundSystem.h"
#include "pc/terminal/TerminalPlatform.h"
#include "shell/Shell.h"

int main() {
    // First, so it outlives the machine whose way out stops it.
    pc::sound::SoundSystem sound;
    pc::terminal::TerminalPlatform terminal(0, 1);
    pc::Machine machine(terminal);
    terminal.Attach(machine);
    terminal.SetSpeakerSound(&sound);
    sound.Attach(machine);
    pc::InstallPc(&machine);
    terminal.Start();
    RunShell();
}
