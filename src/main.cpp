// zyphgen on a terminal.
#include "pc/Machine.h"
#include "pc/terminal/TerminalPlatform.h"
#include "shell/Shell.h"

int main() {
    pc::terminal::TerminalPlatform terminal(0, 1);
    pc::Machine machine(terminal);
    terminal.Attach(machine);
    pc::InstallPc(&machine);
    terminal.Start();
    RunShell();
}
