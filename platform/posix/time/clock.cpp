// The host clock of the shared timer: CLOCK_MONOTONIC, absolute sleeps (a
// late wake-up or a signal never shifts the grid), and a thread that takes
// no signals: they are the main thread's.
#include <errno.h>
#include <signal.h>
#include <time.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/host/host.h"

namespace host {

uint64_t clock_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

void sleep_until_ns(uint64_t ns) {
    timespec at{time_t(ns / 1000000000u), long(ns % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

// Ctrl+\, the terminal's Ctrl+Break, comes as a signal whatever the main
// thread is doing; the keys wait for the next read.
void pause_until_ns(uint64_t ns) { sleep_until_ns(ns); }

bool start_thread(void (*body)(uint64_t, uint64_t), uint64_t a, uint64_t b, std::string& why) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    bool ok = true;
    try {
        std::thread(body, a, b).detach();
    } catch (const std::system_error& e) {
        why = std::string("no timer thread: ") + e.what();
        ok = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

}  // namespace host
