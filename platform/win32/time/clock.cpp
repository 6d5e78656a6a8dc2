// The host clock of the shared timer: the performance counter, and sleeps on
// a high-resolution waitable timer (the fast tick is 1.7 ms, far below the
// 15.6 ms of a plain Sleep).  Where that timer is missing (before Windows 10
// 1803) the system's timer resolution is raised to 1 ms instead.
#include <windows.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/host/host.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

uint64_t counter_hz() {
    static const uint64_t hz = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return uint64_t(f.QuadPart);
    }();
    return hz;
}

// One per thread: the fast-tick thread and the main thread sleep apart.
HANDLE thread_timer() {
    thread_local HANDLE timer = [] {
        HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (t == nullptr) {
            timeBeginPeriod(1);
            t = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
        return t;
    }();
    return timer;
}

}  // namespace

namespace host {

uint64_t clock_ns() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    uint64_t ticks = uint64_t(now.QuadPart), hz = counter_hz();
    return ticks / hz * 1000000000u + ticks % hz * 1000000000u / hz;
}

void sleep_until_ns(uint64_t ns) {
    HANDLE timer = thread_timer();
    for (uint64_t now = clock_ns(); now < ns; now = clock_ns()) {
        LARGE_INTEGER due;
        due.QuadPart = -int64_t((ns - now + 99) / 100);  // relative, in 100 ns
        if (timer != nullptr && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
            WaitForSingleObject(timer, INFINITE);
        else
            Sleep(DWORD((ns - now) / 1000000 + 1));
    }
}

bool start_thread(void (*body)(uint64_t, uint64_t), uint64_t a, uint64_t b, std::string& why) {
    try {
        std::thread([=] {
            // The tones keep time while the program draws.
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
            body(a, b);
        }).detach();
    } catch (const std::system_error& e) {
        why = std::string("no timer thread: ") + e.what();
        return false;
    }
    return true;
}

}  // namespace host
