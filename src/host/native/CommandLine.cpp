/*
 * Turns the command line into a single action, with a message when an argument is not understood,
 * and supplies the help and version texts. Nothing is printed here: the results go back to the
 * caller as values.
 */
#include "host/native/CommandLine.h"

namespace host {

// With no arguments, or a lone `--`, the command keeps its default action. After `--` nothing is
// read as an option, so `-- --help` reports `--help` as an unexpected argument.
Command ParseCommandLine(const std::vector<std::string_view>& arguments) {
    Command command;
    bool optionsEnd = false;
    for (const std::string_view argument : arguments) {
        if (!optionsEnd && argument == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (argument == "--help" || argument == "-h")) {
            // The first of help and version wins, as in GNU programs; an error after it is moot.
            if (command.action == CommandAction::Run) command.action = CommandAction::Help;
        } else if (!optionsEnd && (argument == "--version" || argument == "-V")) {
            // Help or version is taken only while the action is still Run, so `-V -h` stays
            // Version.
            if (command.action == CommandAction::Run) command.action = CommandAction::Version;
        } else if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
            // A single `-` is too short for this branch and is reported as an unexpected argument
            // instead.
            return {CommandAction::UsageError, "unknown option '" + std::string(argument) + "'"};
        } else {
            return {CommandAction::UsageError, "unexpected argument '" + std::string(argument) + "'"};
        }
    }
    return command;
}

std::string UsageText() {
    // The doubled backslashes print as `\377.\377`, which the shell's printf turns into the file
    // name: octal 377 is FFh, and the dot is 2Eh.
    return "Usage: zyphgen [--help | --version]\n"
           "\n"
           "The Zyph application generator: a full-screen run in an 80 x 25 code-page-437\n"
           "screen, with three forms whose answers are written as CP437 text files into the\n"
           "current folder. It takes no other options and reads no configuration.\n"
           "\n"
           "Started from a desktop, with no terminal, it opens a window of its own and works\n"
           "in $XDG_DOCUMENTS_DIR or the home folder.\n"
           "\n"
           "Music: answer y to play the ProTracker module named by the three bytes FFh 2Eh\n"
           "FFh in the current folder. The demo module installed with zyphgen goes there with\n"
           "  cp /usr/share/zyphgen/demo.mod \"$(printf '\\377.\\377')\"\n"
           "(from /usr/local/share/zyphgen/ after cmake --install).\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  -V, --version  show the version and exit\n"
           "\n"
           "See zyphgen(1).\n";
}

// ZYPH_VERSION has to be a macro that expands to a string literal, because the pieces are joined
// at compile time.
std::string VersionText() { return "zyphgen " ZYPH_VERSION "\n"; }

}  // namespace host
