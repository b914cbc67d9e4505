// Threads that a backend module or its libraries start inherit the mask of the thread that
// starts them. Holding the asynchronous signals blocked while they are made keeps those on
// the program's own thread, where the terminal's handlers expect them. A fault (a module
// cut short, a constructor that crashes) is never held back: the kernel kills a thread that
// faults with its fault signal blocked outright, and the crash path that puts the terminal
// back would never run.
#pragma once

#include <csignal>
#include <pthread.h>

namespace os {

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t asynchronous;
        sigfillset(&asynchronous);
        for (int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) sigdelset(&asynchronous, fault);
        pthread_sigmask(SIG_SETMASK, &asynchronous, &saved_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved_;
};

}  // namespace os
