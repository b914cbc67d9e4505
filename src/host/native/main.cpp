// zyphgen: the program on a PC of this host, presented on descriptors 0 and 1, or in a
// desktop window when started from a desktop.
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/native/CommandLine.h"
#include "host/native/HostPc.h"
#include "program/shell/Shell.h"

namespace {

// Whole or not at all, as far as the descriptor takes it; nothing more can be done about a
// closed one.
void WriteAll(int fd, const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using host::CommandAction;
    const host::Command command =
        host::ParseCommandLine(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (command.action) {
    case CommandAction::Help: WriteAll(1, host::UsageText()); return 0;
    case CommandAction::Version: WriteAll(1, host::VersionText()); return 0;
    case CommandAction::UsageError:
        WriteAll(2, "zyphgen: " + command.message + "\nTry 'zyphgen --help' for more information.\n");
        return host::kUsageErrorExit;
    case CommandAction::Run: break;
    }

    // Descriptor numbers only: nothing is opened before the host PC has made 0 to 2 sane.
    presenters::terminal::TerminalPlatform terminal(0, 1);
    host::HostPc host(terminal, {}, host::Presenter::ChosenAtStart);
    host.Start();
    RunShell();
}
