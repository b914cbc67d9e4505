// What the runtime does before the program's first statement: its global data starts out
// zero. A module whose global state must begin at zero on every run registers it here, so a
// test that runs the program twice in one process sees each run start as a fresh process.
#pragma once

#include <cstddef>

class ZeroAtStart {
public:
    ZeroAtStart(void* data, std::size_t size);
};

// The runtime start-up: every registered global back to zero, and the host's end of the run
// hooked, so the open text files reach the disk when the line drops.
void StartRuntime();
