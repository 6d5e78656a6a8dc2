// What KAVORN_SOUND can name on Linux.  Where the process has a Linux virtual
// console the real speaker wins, then a sound device, then the terminal's
// bell, which always opens.
#include "platform/posix/sound/sinks.h"

#include "platform/host/host.h"

namespace host {

const SoundSinks& sound_sinks() {
    static const SoundSink* const named[] = {&posix::alsa_sink, &posix::bell_sink, &posix::console_sink, &wav_sink,
                                             &posix::events_sink};
    static const SoundSink* const automatic[] = {&posix::console_sink, &posix::alsa_sink, &posix::bell_sink};
    static const SoundSinks sinks{named, std::size(named), automatic, std::size(automatic),
                                  "auto, alsa[:DEVICE], bell, console, wav:PATH, events:PATH, off"};
    return sinks;
}

}  // namespace host
