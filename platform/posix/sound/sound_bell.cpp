// The terminal's bell for each tone: all a remote session can sound.
#include <unistd.h>

#include "platform/posix/sound/sinks.h"

namespace posix {

namespace {

uint32_t sounding;  // the divisor of the tone the last bell was for

bool bell_open(std::string_view, std::string&) {
    sounding = 0;
    return true;
}

bool bell_run_begin(uint64_t) { return true; }

// Straight to stdout: BEL moves no cursor, so the display's picture of the
// terminal stays true.
bool bell_render(uint64_t, uint32_t divisor) {
    if (divisor != 0 && divisor != sounding) {
        ssize_t ignored = write(STDOUT_FILENO, "\a", 1);
        (void)ignored;
    }
    sounding = divisor;
    return true;
}

bool bell_run_end() {
    sounding = 0;
    return true;
}

void bell_close() {}

}  // namespace

const host::SoundSink bell_sink{"bell", bell_open, bell_run_begin, bell_render, bell_run_end, bell_close};

}  // namespace posix
