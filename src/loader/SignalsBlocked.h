// Threads that a backend module or its libraries start inherit the mask of the thread that
// starts them. Holding every signal blocked while they are made keeps the program's signals
// on its own thread, where the terminal's handlers expect them.
#pragma once

#include <csignal>
#include <pthread.h>

namespace pc {

class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved_;
};

}  // namespace pc
