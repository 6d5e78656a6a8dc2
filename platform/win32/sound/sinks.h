// The Windows machine's own sound sink, beside the shared WAV sink.
#pragma once

#include "platform/host/sound_sink.h"

namespace win32 {

extern const host::SoundSink waveout_sink;

}  // namespace win32
