// The waits every presenter's event loop makes for the program: until a time, or until a key
// is there to read. Written once, so that the order that keeps a picture and its keys in step
// (the picture out, the keys handed on, only then a sleep) is the same in every presenter.
#pragma once

#include <cstdint>

namespace os {

// A presenter's steps, as callables (a lambda each, over the presenter):
//   now()            the host clock, in microseconds
//   show(bool now)   the picture out where one is due; `now` passes over the frame-rate cap
//                    (the last picture before a key read always goes out)
//   keysReady()      keys already taken in handed on; true when the program has a key (or a
//                    break) to read
//   pump(deadline)   one turn of the loop: waits for input, output room or a signal, at most
//                    until `deadline` (0: as long as it takes)
template <class Now, class Show, class KeysReady, class Pump>
struct WaitSteps {
    Now now;
    Show show;
    KeysReady keysReady;
    Pump pump;
};
// The steps from their four callables, in that order (clang before 17 deduces no aggregate's
// arguments, so the struct cannot be written out with them).
template <class Now, class Show, class KeysReady, class Pump>
WaitSteps<Now, Show, KeysReady, Pump> MakeWaitSteps(Now now, Show show, KeysReady keysReady, Pump pump) {
    return {now, show, keysReady, pump};
}

template <class Steps>
void SleepUntil(Steps&& steps, std::uint64_t deadline) {
    for (;;) {
        steps.show(false);
        steps.keysReady();
        if (steps.now() >= deadline) break;
        steps.pump(deadline);
    }
}

template <class Steps>
void WaitForKey(Steps&& steps) {
    steps.show(true);
    // Keys taken in earlier than the program could read them come first; only when there
    // are none may the loop sleep until more come.
    while (!steps.keysReady()) {
        steps.pump(0);
        steps.show(true);
    }
}

}  // namespace os
