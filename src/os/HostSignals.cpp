/*
 * Turns asynchronous signals into process-wide counters and a byte in a pipe, which an event loop
 * can look at in its own time. CatchHostSignals comes first, as it installs the handlers and makes
 * the pipe. A loop then waits on WakeFd, empties it with DrainWake and asks its SignalWatch what
 * is new.
 */
#include "os/HostSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace os {

namespace {

// Written by the handlers, read by the presenter's loop. Counters rather than flags, so a
// signal that lands while the loop is reading one is never lost.
volatile sig_atomic_t breakCount = 0;
volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t continueCount = 0;
volatile sig_atomic_t windowChanged = 0;
int wakePipe[2] = {-1, -1};

void Wake() {
    if (wakePipe[1] >= 0) {
        const char b = 0;
        // A full non-blocking pipe fails the write instead of hanging the handler, and its waiting
        // bytes wake the reader anyway.
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &b, 1);
    }
}

void OnInterrupt(int) { breakCount = breakCount + 1; Wake(); }
void OnEnd(int signal) { endSignal = signal; Wake(); }
void OnContinue(int) { continueCount = continueCount + 1; Wake(); }
void OnWindowChange(int) { windowChanged = 1; Wake(); }

}  // namespace

void CatchSignal(int signal, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a signal must cut a blocking call short
    ::sigaction(signal, &sa, nullptr);
}

bool CatchHostSignals(SignalsWanted wanted) {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;
    CatchSignal(SIGINT, OnInterrupt);
    for (int s : {SIGHUP, SIGTERM, SIGQUIT}) CatchSignal(s, OnEnd);
    if (wanted.continues) CatchSignal(SIGCONT, OnContinue);
    if (wanted.windowChanges) CatchSignal(SIGWINCH, OnWindowChange);
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    return wakePipe[0] >= 0;
}

int WakeFd() { return wakePipe[0]; }

// Call this before Take: draining afterwards could swallow the wake of a signal that Take had not
// yet counted.
void DrainWake() {
    char drain[64];
    while (wakePipe[0] >= 0 && ::read(wakePipe[0], drain, sizeof drain) > 0) {
    }
}

SignalWatch::SignalWatch() : breaksSeen_(breakCount), continuesSeen_(continueCount) {}

CaughtSignals SignalWatch::Take() {
    CaughtSignals c;
    // Copied once, so a signal arriving between the subtraction and the store shows up in the next
    // Take.
    const int breaks = breakCount;
    c.breaks = breaks - breaksSeen_;
    breaksSeen_ = breaks;
    c.endSignal = endSignal;
    const int continues = continueCount;
    c.resumed = continues != continuesSeen_;
    continuesSeen_ = continues;
    if (windowChanged) {
        // Shared by all watches, unlike the counts they keep: the first Take to see it clears it.
        windowChanged = 0;
        c.windowChanged = true;
    }
    return c;
}

void SignalWatch::ForgetContinues() { continuesSeen_ = continueCount; }

int EndSignalCaught() { return endSignal; }

void EndAs(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Reached only if raise returns; SIGTERM, 15, then exits with 143.
    std::_Exit(128 + signal);
}

}  // namespace os
