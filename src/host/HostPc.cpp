/*
 * Puts the PC together on this host and decides where it is presented: in a desktop window when
 * the start calls for one and it opens, otherwise on the terminal. That choice is made once,
 * during construction, and the machine, the sound and Start all follow from it. Opening a window
 * also moves the process to the folder for the answer files.
 */
#include "host/HostPc.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "host/StartChoice.h"
#include "presenters/window/WindowLoader.h"

namespace pc::host {

namespace {

void Say(const std::string& line) { [[maybe_unused]] ssize_t n = ::write(2, line.data(), line.size()); }

// A variable set to nothing counts as unset, so an empty XDG_DOCUMENTS_DIR falls through to the
// home folder.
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
    // The first folder that can be entered wins. If neither can, the process stays where it was,
    // and the name returned is read back from the system either way.
    for (const char* folder : {Environment("XDG_DOCUMENTS_DIR"), home}) {
        if (folder && ::chdir(folder) == 0) break;
    }
    std::string here(4096, '\0');
    if (!::getcwd(here.data(), here.size())) return "the current folder";
    here.resize(here.find('\0'));
    return here;
}

window::WindowPresenter* OpenWindowIfFromDesktop(Presenter presenter, const StandardDescriptors& standard,
                                                 const std::string& backendFolder) {
    if (presenter != Presenter::ChosenAtStart) return nullptr;
    const StartChoice choice = ChooseStart(InputKindOf(0, standard.inputWasClosed), std::getenv("DISPLAY"),
                                           std::getenv("WAYLAND_DISPLAY"));
    if (choice != StartChoice::Window) return nullptr;
    std::string error;
    window::WindowPresenter* window = window::LoadWindowBackend(backendFolder, error);
    // The folder changes only once the window is open, so a run on the terminal keeps the folder
    // it was started in.
    if (window && window->Open(error)) {
        window->SetTitle("Zyph application generator - the answer files go to " + MoveToAnswerFolder());
        return window;
    }
    // The run goes on as with no terminal: it ends at once, saying why.
    Say("zyphgen: no window could be opened on the desktop (" + error + ")\n");
    return nullptr;
}

}  // namespace

// Each step uses earlier ones: the window choice reads `standard_`, and `pc_` is bound to
// whichever presenter `window_` settles. Members are initialised in the order the class declares
// them, so that order must keep to this.
HostPc::HostPc(terminal::TerminalPlatform& terminal, std::string backendFolder, Presenter presenter)
    : standard_(MakeStandardDescriptorsSane()),
      sound_(backendFolder),
      terminal_(terminal),
      window_(OpenWindowIfFromDesktop(presenter, standard_, backendFolder)),
      pc_(window_ ? static_cast<Platform&>(*window_) : terminal_) {
    sound_.Attach(pc_.machine());
}

// The body runs before any member is destroyed, so the machine is given null sound pointers while
// `sound_` and `pc_` both still exist.
HostPc::~HostPc() { pc_.machine().InstallSound(nullptr, nullptr); }

void HostPc::Start() {
    if (!window_) terminal_.Start(!standard_.inputWasClosed);
}

}  // namespace pc::host
