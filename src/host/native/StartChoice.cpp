#include "host/native/StartChoice.h"

#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

}  // namespace

StartChoice ChooseStart(InputKind input, const char* display, const char* waylandDisplay) {
    switch (input) {
    case InputKind::Terminal:
    case InputKind::Socket:
    case InputKind::Pipe: return StartChoice::Terminal;
    // No keyboard at all is not a desktop's start: the run says so and ends, as on a terminal.
    case InputKind::Closed: return StartChoice::NoTerminal;
    case InputKind::Other: break;
    }
    return Set(display) || Set(waylandDisplay) ? StartChoice::Window : StartChoice::NoTerminal;
}

InputKind InputKindOf(int fd, bool wasClosed) {
    if (wasClosed) return InputKind::Closed;
    if (::isatty(fd)) return InputKind::Terminal;
    struct stat st;
    if (::fstat(fd, &st) != 0) return InputKind::Closed;
    if (S_ISSOCK(st.st_mode)) return InputKind::Socket;
    if (S_ISFIFO(st.st_mode)) return InputKind::Pipe;
    return InputKind::Other;
}

}  // namespace host
