// This program's own backend modules (the sound, the desktop window): shared objects built
// or installed with it, loaded only when the run needs what they hold.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace loader {

struct BackendModuleName {
    std::string_view file;     // "zyphgen-sound.so"
    std::string_view fromBin;  // where cmake --install puts it, relative to the program's folder
    const char* entry;         // the one symbol it exports
};

// Opens the module in `folder`, or, left empty, beside the executable and then where it is
// installed, and hands `take` the address of its entry. The first whose `take` gives
// something is kept loaded for good (its libraries' threads stay valid to the end); any other
// is closed again. Absolute paths only: what is loaded is what was built or installed with
// this program, never something found along the library search path. Null, with the reason
// in `error`, when none will do.
void* LoadBackendModule(const BackendModuleName& name, const std::string& folder,
                        const std::function<void*(void* entry)>& take, std::string& error);

}  // namespace loader
