// What the command line asks of zyphgen itself. The DOS program reads no command line; these
// are the manners every Linux program has (help, version, a usage error), answered before
// any terminal is taken. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class CommandAction {
    Run,         // no arguments: the program
    Help,        // usage on standard output, exit 0
    Version,     // the version on standard output, exit 0
    UsageError,  // `message` and the usage hint on standard error, exit 2
};

struct Command {
    CommandAction action = CommandAction::Run;
    std::string message = {};
};

Command ParseCommandLine(const std::vector<std::string_view>& arguments);

// What --help prints and --version prints.
std::string UsageText();
std::string VersionText();

constexpr int kUsageErrorExit = 2;

}  // namespace host
