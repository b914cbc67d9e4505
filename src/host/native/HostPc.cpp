#include "host/native/HostPc.h"

#include <pwd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <utility>

#include "host/native/StartChoice.h"
#include "os/HostSignals.h"
#include "presenters/picture/ScreenIcon.h"
#include "presenters/window/WindowLoader.h"
#include "program/screens/ScreenImages.h"

namespace host {

namespace {

constexpr int kCannotStartExit = 1;

void Say(const std::string& line) { [[maybe_unused]] ssize_t n = ::write(2, line.data(), line.size()); }

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// A desktop starts programs in no folder of the user's choosing (often /): the answer files
// go to the documents folder where one is named, else to the home folder.
std::string MoveToAnswerFolder() {
    const char* home = Environment("HOME");
    if (!home) {
        if (const struct passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    for (const char* folder : {Environment("XDG_DOCUMENTS_DIR"), home}) {
        if (folder && ::chdir(folder) == 0) break;
    }
    std::string here(4096, '\0');
    if (!::getcwd(here.data(), here.size())) return "the current folder";
    here.resize(here.find('\0'));
    return here;
}

// The window, when the run was started from a desktop and one opens. With neither a terminal
// nor a window, `endAtStart` is what the run says before it ends.
presenters::window::WindowPresenter* OpenWindowIfFromDesktop(Presenter presenter, const StandardDescriptors& standard,
                                                 const std::string& backendFolder, std::string& endAtStart,
                                                 bool& noPresenter) {
    if (presenter != Presenter::ChosenAtStart) return nullptr;
    const InputKind input = InputKindOf(0, standard.inputWasClosed);
    switch (ChooseStart(input, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
    case StartChoice::Terminal: return nullptr;
    case StartChoice::NoTerminal:
        // A closed standard input is the terminal's to report: it has no keyboard.
        if (input != InputKind::Closed) {
            endAtStart = "standard input is not a terminal, and there is no display to open a window on";
            noPresenter = true;
        }
        return nullptr;
    case StartChoice::Window: break;
    }
    std::string error;
    presenters::window::WindowPresenter* window = presenters::window::LoadWindowBackend(backendFolder, error);
    if (window && window->Open(error)) {
        window->SetTitle("Zyph application generator - the answer files go to " + MoveToAnswerFolder());
        // The menu entry's picture, drawn from the intro as the build draws the entry's icons.
        constexpr int kIconSize = 64;
        window->SetIcon(presenters::picture::DrawIcon(IntroScreen.bytes, kIconSize), kIconSize);
        return window;
    }
    endAtStart = "no window could be opened on the desktop (" + error + ")";
    return nullptr;
}

}  // namespace

HostPc::HostPc(presenters::terminal::TerminalPlatform& terminal, std::string backendFolder, Presenter presenter)
    : standard_(MakeStandardDescriptorsSane()),
      sound_(backendFolder),
      terminal_(terminal),
      window_(OpenWindowIfFromDesktop(presenter, standard_, backendFolder, endAtStart_, noPresenter_)),
      pc_(window_ ? static_cast<pc::Platform&>(*window_) : terminal_) {
    sound_.Attach(pc_.machine());
}

HostPc::~HostPc() { pc_.machine().InstallSound(nullptr, nullptr); }

void HostPc::Start() {
    if (window_) return;
    // Nobody to show the screen to: nothing of it is written (standard output may be a file
    // or a log). With neither a terminal nor a display nothing hung up: the run ends as a
    // program that could not start, status 1, which a script or a launcher tells as a
    // failure; nothing was taken that would need giving back. A desktop whose window would
    // not open ends as when the window goes away.
    if (!endAtStart_.empty()) {
        Say("zyphgen: " + endAtStart_ + "; the run ends here\n");
        if (noPresenter_) std::_Exit(kCannotStartExit);
        os::EndAs(SIGHUP);
    }
    terminal_.Start(!standard_.inputWasClosed);
}

}  // namespace host
