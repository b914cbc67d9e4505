// What the machine shows, turned into frames: the text buffer, each cell's colours through
// the attribute map and the DAC, and the cursor. It reads the machine and nothing else.
#pragma once

#include <cstdint>

#include "pc/Machine.h"
#include "pc/VgaDac.h"
#include "presenters/terminal/Frame.h"

namespace presenters::terminal {

class FrameSource {
public:
    explicit FrameSource(const pc::Machine& machine) : machine_(machine) {}

    // Whether the text buffer, the DAC or the video BIOS (cursor, mode) changed since the
    // last Take.
    bool Changed() const;

    // The picture as it stands now; what Changed compares against from here on.
    void Take(Frame& frame);

private:
    const pc::Machine& machine_;
    pc::DisplayGenerations seen_{};
};

}  // namespace presenters::terminal
