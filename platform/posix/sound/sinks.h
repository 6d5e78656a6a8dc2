// The POSIX machine's own sound sinks, beside the shared WAV sink.
#pragma once

#include "platform/host/sound_sink.h"

namespace posix {

extern const host::SoundSink alsa_sink;
extern const host::SoundSink bell_sink;
extern const host::SoundSink console_sink;
extern const host::SoundSink events_sink;

}  // namespace posix
