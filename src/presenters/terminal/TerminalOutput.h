// The bytes on their way to the terminal. Writes never wait: what the terminal cannot take
// yet stays queued here, and the event loop hands it over as the terminal makes room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace presenters::terminal {

class TerminalOutput {
public:
    explicit TerminalOutput(int fd);

    // Where the next bytes go, behind whatever is still on its way.
    std::string& Queue() { return bytes_; }
    bool Idle() const { return sent_ == bytes_.size(); }
    int fd() const { return fd_; }

    // Hands over what the terminal takes now. False once nobody reads any more (EPIPE, EIO).
    bool Flush();
    // Hands over the rest as long as the terminal keeps taking bytes, however slowly (a
    // caller on a modem); gives up once it has taken none for `stallUs`. True when all went.
    bool Drain(std::uint64_t stallUs);
    // Drops what is queued, here and in the terminal's own output queue, so the next bytes
    // -- the restore on a way out -- are the next the terminal reads.
    void Discard();

    bool gone() const { return gone_; }

private:
    int fd_;
    std::string bytes_;
    std::size_t sent_ = 0;
    bool gone_ = false;
};

}  // namespace presenters::terminal
