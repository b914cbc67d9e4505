// A PC on this host, wired together once: the sound (module player driver and speaker), what
// presents it -- the terminal, or a desktop window when the run was started from a desktop --
// and the machine between them, installed as the one PC the program runs on. The program
// itself is then started by the caller.
#pragma once

#include <string>

#include "host/native/StandardDescriptors.h"
#include "pc/Machine.h"
#include "pc/Platform.h"
#include "presenters/terminal/TerminalPlatform.h"
#include "presenters/window/WindowPresenter.h"
#include "sound/SoundSystem.h"

namespace host {

enum class Presenter {
    Terminal,       // always `terminal`
    ChosenAtStart,  // a window when started from a desktop (see StartChoice.h), else `terminal`
};

class HostPc {
public:
    // `terminal` presents the PC (the real one on descriptors 0 and 1, or a bench's own);
    // it outlives this. The backend modules (sound, window) are looked for in
    // `backendFolder`, or, left empty, where the program is installed.
    explicit HostPc(presenters::terminal::TerminalPlatform& terminal, std::string backendFolder = {},
                    Presenter presenter = Presenter::Terminal);
    ~HostPc();
    HostPc(const HostPc&) = delete;
    HostPc& operator=(const HostPc&) = delete;

    pc::Machine& machine() { return pc_.machine(); }
    bool inWindow() const { return window_ != nullptr; }

    // Takes the terminal (a window is open already). From here the program may run.
    void Start();

private:
    // First: descriptors 0 to 2 are made sane before anything opens a file.
    StandardDescriptors standard_;
    // Before the machine, so it outlives the machine whose way out stops it.
    sound::SoundSystem sound_;
    presenters::terminal::TerminalPlatform& terminal_;
    std::string endAtStart_;  // why the run ends at its start, with no one to show it to
    bool noPresenter_ = false;  // ... because there is neither a terminal nor a display
    presenters::window::WindowPresenter* window_;  // null on the terminal
    pc::InstalledPc pc_;
};

}  // namespace host
