// Terminal, window or neither, from standard input and the display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <pty.h>

#include "host/native/StartChoice.h"

using host::ChooseStart;
using host::InputKind;
using host::InputKindOf;
using host::StartChoice;

// Each row is one call, and the kind of input is weighed before the display. Terminal, Socket and
// Pipe give Terminal even with DISPLAY set, and Closed gives NoTerminal even with it. The display
// settles the matter for Other, where one non-empty variable is enough: an empty DISPLAY beside
// wayland-0 still gives Window.
TEST(StartChoice, AWindowOnlyWithNoTerminalSocketOrPipeAndADisplay) {
    struct Case {
        InputKind input;
        const char* display;
        const char* wayland;
        StartChoice choice;
    } cases[] = {
        {InputKind::Terminal, ":0", nullptr, StartChoice::Terminal},  // a terminal on the desktop
        {InputKind::Terminal, nullptr, nullptr, StartChoice::Terminal},
        {InputKind::Socket, ":0", "wayland-0", StartChoice::Terminal},  // a door's caller
        {InputKind::Pipe, ":0", nullptr, StartChoice::Terminal},        // a script
        {InputKind::Other, ":0", nullptr, StartChoice::Window},         // a desktop's menu
        {InputKind::Other, nullptr, "wayland-0", StartChoice::Window},
        {InputKind::Other, "", "wayland-0", StartChoice::Window},
        {InputKind::Other, nullptr, nullptr, StartChoice::NoTerminal},
        {InputKind::Other, "", "", StartChoice::NoTerminal},            // set but empty is unset
        {InputKind::Closed, ":0", nullptr, StartChoice::NoTerminal},    // no keyboard at all
        {InputKind::Closed, nullptr, nullptr, StartChoice::NoTerminal},
    };
    for (const Case& c : cases) {
        // A null prints as (unset) and an empty string as nothing, so a failing row shows which of
        // the two it passed.
        SCOPED_TRACE(testing::Message() << int(c.input) << " DISPLAY=" << (c.display ? c.display : "(unset)")
                                        << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)"));
        EXPECT_EQ(ChooseStart(c.input, c.display, c.wayland), c.choice);
    }
}

TEST(StartChoice, TheKindOfStandardInputIsReadFromTheDescriptor) {
    int master = -1, slave = -1;
    // The slave end behaves as a terminal, which a test run without one on its own standard input
    // still needs.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int pipeFds[2], sockets[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const int null = ::open("/dev/null", O_RDONLY);
    const int folder = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(null, 0);

    EXPECT_EQ(InputKindOf(slave, false), InputKind::Terminal);
    EXPECT_EQ(InputKindOf(pipeFds[0], false), InputKind::Pipe);
    EXPECT_EQ(InputKindOf(sockets[0], false), InputKind::Socket);
    EXPECT_EQ(InputKindOf(null, false), InputKind::Other);
    EXPECT_EQ(InputKindOf(folder, false), InputKind::Other);
    // The descriptor that gave Other above now gives Closed: the flag alone makes the difference,
    // as both calls look at the same open /dev/null.
    EXPECT_EQ(InputKindOf(null, true), InputKind::Closed);  // opened on /dev/null for want of one

    // EXPECT carries on after a failure, so a wrong kind above still reaches this loop.
    for (int fd : {master, slave, pipeFds[0], pipeFds[1], sockets[0], sockets[1], null, folder}) ::close(fd);
}
