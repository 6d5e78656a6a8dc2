// The real PC speaker of a Linux virtual console, driven with the timer's
// own divisor.
#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/sound/sinks.h"

namespace posix {

namespace {

int tty = -1;
uint32_t sounding;  // divisor the speaker is set to, 0: quiet

bool set_speaker(uint32_t divisor) {
    if (ioctl(tty, KIOCSOUND, static_cast<unsigned long>(divisor)) != 0) return false;
    sounding = divisor;
    return true;
}

bool console_open(std::string_view, std::string& why) {
    tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        why = std::string("console: no terminal: ") + strerror(errno);
        return false;
    }
    sounding = 0;
    if (!set_speaker(0)) {
        why = std::string("console: the terminal's speaker cannot be used (a Linux virtual console is needed): ") +
              strerror(errno);
        close(tty);
        tty = -1;
        return false;
    }
    return true;
}

bool console_run_begin(uint64_t) { return true; }

bool console_render(uint64_t, uint32_t divisor) {
    if (divisor == sounding || set_speaker(divisor)) return true;
    host::sound_trouble(std::string("console: the speaker failed: ") + strerror(errno));
    return false;
}

// The speaker would go on sounding by itself: the run's end silences it.
bool console_run_end() { return console_render(0, 0); }

void console_close() {
    if (tty < 0) return;
    set_speaker(0);
    close(tty);
    tty = -1;
}

}  // namespace

const host::SoundSink console_sink{"console", console_open, console_run_begin, console_render, console_run_end,
                             console_close};

}  // namespace posix
