// The ALSA sink of a build made without ALSA's headers: it never opens, and
// says why when it was asked for by name.  The chooser then goes on to the
// terminal's bell, as where libasound is missing at run time.
#include "platform/posix/sound/sinks.h"

namespace posix {

namespace {

bool absent_open(std::string_view, std::string& why) {
    why = "alsa: this build has no ALSA sound (built without libasound2-dev)";
    return false;
}
bool never_begin(uint64_t) { return false; }
bool never_render(uint64_t, uint32_t) { return false; }
bool never_end() { return false; }
void never_close() {}

}  // namespace

const host::SoundSink alsa_sink{"alsa", absent_open, never_begin, never_render, never_end, never_close};

}  // namespace posix
