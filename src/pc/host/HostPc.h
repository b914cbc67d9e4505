// A PC on this host, wired together once: the sound (module player driver and speaker), the
// terminal that presents it, and the machine between them, installed as the one PC the
// program runs on. The program itself is then started by the caller.
#pragma once

#include <string>

#include "pc/Machine.h"
#include "pc/sound/SoundSystem.h"
#include "pc/terminal/TerminalPlatform.h"
#include "pc/terminal/TerminalSession.h"

namespace pc::host {

class HostPc {
public:
    // `terminal` presents the PC (the real one on descriptors 0 and 1, or a bench's own);
    // it outlives this. The sound backend is looked for in `soundBackendFolder`, or, left
    // empty, where the program is installed.
    explicit HostPc(terminal::TerminalPlatform& terminal, std::string soundBackendFolder = {});
    ~HostPc();
    HostPc(const HostPc&) = delete;
    HostPc& operator=(const HostPc&) = delete;

    Machine& machine() { return machine_; }

    // Takes the terminal. From here the program may run.
    void Start();

private:
    // First: descriptors 0 to 2 are made sane before anything opens a file.
    terminal::StandardDescriptors standard_;
    // Before the machine, so it outlives the machine whose way out stops it.
    sound::SoundSystem sound_;
    terminal::TerminalPlatform& terminal_;
    Machine machine_;
};

}  // namespace pc::host
