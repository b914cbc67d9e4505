#include "presenters/terminal/TerminalOutput.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "os/Clock.h"

namespace presenters::terminal {

TerminalOutput::TerminalOutput(int fd) : fd_(fd) {
    bytes_.reserve(256 * 1024);  // a full truecolour repaint, so painting allocates nothing
}

bool TerminalOutput::Flush() {
    while (!gone_ && sent_ < bytes_.size()) {
        const ssize_t n = ::write(fd_, bytes_.data() + sent_, bytes_.size() - sent_);
        if (n > 0) {
            sent_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        gone_ = true;
    }
    bytes_.clear();
    sent_ = 0;
    return !gone_;
}

bool TerminalOutput::Drain(std::uint64_t stallUs) {
    std::uint64_t lastProgress = os::MonotonicMicroseconds();
    for (;;) {
        const std::size_t before = sent_;
        if (!Flush()) return false;
        if (Idle()) return true;
        if (sent_ != before) lastProgress = os::MonotonicMicroseconds();
        if (os::MonotonicMicroseconds() >= lastProgress + stallUs) return false;
        struct pollfd p = {fd_, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
}

void TerminalOutput::Discard() {
    bytes_.clear();
    sent_ = 0;
    // On a terminal device this empties what was written but not yet read; elsewhere (a
    // socket) it fails and changes nothing.
    ::tcflush(fd_, TCOFLUSH);
}

}  // namespace presenters::terminal
