#include "platform/posix/process/broken_pipe.h"

#include <signal.h>

namespace posix {

namespace {

void on_broken_pipe(int) {}  // the write then fails with EPIPE

}  // namespace

void keep_broken_pipes_harmless() {
    struct sigaction a {};
    a.sa_handler = on_broken_pipe;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &a, nullptr);
}

}  // namespace posix
