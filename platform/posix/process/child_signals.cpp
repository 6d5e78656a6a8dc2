/*
 * Resets the actions before unblocking, so a signal pending since the fork cannot run the parent's
 * handler.
 */
#include "platform/posix/process/child_signals.h"

#include <signal.h>

namespace posix {

void child_signals_to_defaults() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    // A number that sigaction refuses is simply passed over.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace posix
