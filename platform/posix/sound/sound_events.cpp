// Each change of the speaker as a line of text, for a listener that plays
// the tones itself (kavorn-web's page):
//     <nanoseconds since the timer's epoch> <divisor>\n
// on the fast-tick grid, divisor 0 when the speaker falls silent.  The
// listener reads a FIFO or a file that its own program named.  The sink
// never waits for it: a listener that falls a whole pipe behind loses its
// sound rather than hold up the timer.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>

#include "platform/machine.h"
#include "platform/posix/sound/sinks.h"
#include "platform/tone/sound_schedule.h"

namespace posix {

namespace {

int fd = -1;
std::string path;
uint32_t sounding;   // the divisor of the last line, 0: silent
uint64_t last_tick;  // the last tick rendered

bool fail(const char* what) {
    host::sound_trouble("events: " + path + ": " + what + (errno ? std::string(": ") + strerror(errno) : ""));
    return false;
}

// One write a line: a FIFO takes a line this short whole or not at all.
bool tell(uint64_t tick, uint32_t divisor) {
    char line[48];
    int size = snprintf(line, sizeof line, "%llu %u\n",
                        static_cast<unsigned long long>(tone::tick_start_ns(tick, machine::fast_tick_counts)), divisor);
    ssize_t n;
    do n = write(fd, line, size_t(size));
    while (n < 0 && errno == EINTR);
    if (n == size) {
        sounding = divisor;
        return true;
    }
    if (n < 0 && errno == EAGAIN) {
        errno = 0;
        return fail("the listener is not keeping up");
    }
    if (n >= 0) errno = 0;
    return fail("write failed");
}

bool events_open(std::string_view arg, std::string& why) {
    path = std::string(arg);
    if (path.empty()) {
        why = "events: name the FIFO or file, as events:PATH";
        return false;
    }
    // Non-blocking: a FIFO without a reader fails now instead of hanging.
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        why = "events: " + path + ": " + strerror(errno);
        return false;
    }
    sounding = 0;
    return true;
}

bool events_run_begin(uint64_t) { return true; }

bool events_render(uint64_t tick, uint32_t divisor) {
    last_tick = tick;
    return divisor == sounding || tell(tick, divisor);
}

// The speaker is silent from the tick after the last one rendered.
bool events_run_end() { return sounding == 0 || tell(last_tick + 1, 0); }

void events_close() {
    if (fd < 0) return;
    close(fd);
    fd = -1;
}

}  // namespace

const host::SoundSink events_sink{"events", events_open, events_run_begin, events_render, events_run_end, events_close};

}  // namespace posix
