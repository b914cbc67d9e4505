// zyphgen: the program on a PC of this host, presented on descriptors 0 and 1, or in a
// desktop window when started from a desktop.
#include "host/HostPc.h"
#include "program/shell/Shell.h"

int main() {
    // Descriptor numbers only: nothing is opened before the host PC has made 0 to 2 sane.
    pc::terminal::TerminalPlatform terminal(0, 1);
    pc::host::HostPc host(terminal, {}, pc::host::Presenter::ChosenAtStart);
    host.Start();
    RunShell();
}
