// Descriptors 0 to 2 that were closed at start are opened on /dev/null, so no file the
// program opens later (the wake pipe, an answer file) takes their place and is mistaken for
// standard input or written over as standard output. Called before anything opens a file.
#pragma once

namespace host {

struct StandardDescriptors {
    bool inputWasClosed = false;
};
StandardDescriptors MakeStandardDescriptorsSane();

}  // namespace host
