// What KAVORN_SOUND can name on Windows.  "auto" is the sound device; with
// none the program stays quiet and says so once, after it has ended.
#include "platform/win32/sound/sinks.h"

#include <iterator>

#include "platform/host/host.h"

namespace host {

const SoundSinks& sound_sinks() {
    static const SoundSink* const named[] = {&win32::waveout_sink, &wav_sink};
    static const SoundSink* const automatic[] = {&win32::waveout_sink};
    static const SoundSinks sinks{named, std::size(named), automatic, std::size(automatic),
                                  "auto, waveout, wav:PATH, off"};
    return sinks;
}

}  // namespace host
