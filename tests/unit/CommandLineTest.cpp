// The command line's manners: help, version, usage errors, and "--".
#include <gtest/gtest.h>

#include "host/native/CommandLine.h"

using host::CommandAction;
using host::ParseCommandLine;

// An argument is matched whole, so a trailing equals sign makes a known option unknown. Finding
// help does not end the parse: a bad option after it still gives a usage error. After a double
// dash everything is a plain argument, even an option's name, and plain arguments are refused, as
// is a lone dash.
TEST(CommandLine, EachArgumentListGetsItsAction) {
    struct Case {
        std::vector<std::string_view> arguments;
        CommandAction action;
        std::string message;
    };
    const Case cases[] = {
        {{}, CommandAction::Run, ""},
        {{"--"}, CommandAction::Run, ""},
        {{"--help"}, CommandAction::Help, ""},
        {{"-h"}, CommandAction::Help, ""},
        {{"--version"}, CommandAction::Version, ""},
        {{"--version", "--help"}, CommandAction::Version, ""},  // the first asked for wins
        {{"--help", "--bogus"}, CommandAction::UsageError, "unknown option '--bogus'"},
        {{"--help="}, CommandAction::UsageError, "unknown option '--help='"},
        {{"-"}, CommandAction::UsageError, "unexpected argument '-'"},
        {{"--", "--help"}, CommandAction::UsageError, "unexpected argument '--help'"},
        {{"Zyph_mem.APP"}, CommandAction::UsageError, "unexpected argument 'Zyph_mem.APP'"},
    };
    for (const Case& c : cases) {
        // Joins the arguments to name the failing case; the empty list leaves an empty trace.
        std::string shown;
        for (std::string_view a : c.arguments) shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const host::Command command = ParseCommandLine(c.arguments);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.message, c.message);
    }
}
